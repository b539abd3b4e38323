/*
 * Checks the assets built into the program against their source files. Each served key must give
 * the exact source bytes and content type. Only three keys may exist, and none may carry script
 * hashes. Near-miss keys are refused. Damaged compressed streams give nothing. Concurrent readers
 * all get the same bytes. The start page must hold the expected markup, in order, with nothing
 * loaded from elsewhere. The provider is built over EMBEDDED_ASSETS, whose entries hold
 * Brotli-compressed bytes that get() must decode.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "framework/asset_provider.h"
#include "row_name.h"

namespace hm {
// The table of built-in entries, defined outside this file; most tests here read it, and the
// corrupt-stream tests build their own one-entry table instead.
extern const fw::EmbeddedAssetTable EMBEDDED_ASSETS;
namespace {

// A file that cannot be opened records a failure and yields an empty vector, which the caller's
// ASSERT_FALSE(source.empty()) then also stops on.
std::vector<unsigned char> read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  EXPECT_TRUE(in) << path;
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Returns an empty string when the key is not served, so the find() checks on a missing page fail
// instead of reading a missing value.
std::string served_text(std::string_view key) {
  const auto asset = fw::AssetProvider(EMBEDDED_ASSETS).get(key);
  return asset ? std::string(asset->bytes.begin(), asset->bytes.end()) : std::string();
}

// One row: the key asked of the provider, the source file it must equal, and the content type it
// must report; the HM_TEST_* macros give the source paths.
struct Served {
  const char* key;
  const char* source;
  const char* content_type;
};

class ServedAssetTest : public ::testing::TestWithParam<Served> {};

TEST_P(ServedAssetTest, EqualsItsSourceByteForByte) {
  const auto asset = fw::AssetProvider(EMBEDDED_ASSETS).get(GetParam().key);
  ASSERT_TRUE(asset.has_value());
  const auto source = read_file(GetParam().source);
  ASSERT_FALSE(source.empty());
  // Compared as whole vectors, so a length difference or any single changed byte fails.
  EXPECT_TRUE(asset->bytes == source);
  EXPECT_EQ(asset->content_type, GetParam().content_type);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ServedAssetTest,
    ::testing::Values(Served{"/index.html", HM_TEST_INDEX_HTML, "text/html; charset=utf-8"},
                      Served{"/pill.html", HM_TEST_SHELL_DIR "/pill.html",
                             "text/html; charset=utf-8"},
                      Served{"/logo.png", HM_TEST_SHELL_DIR "/logo.png", "image/png"}),
    [](const auto& info) { return test::row_name(info.param.key); });

// Sorting first makes the check independent of the order in which keys() lists the entries.
TEST(AssetProviderTest, HoldsExactlyTheThreePagesAndNoScriptHashes) {
  const fw::AssetProvider provider(EMBEDDED_ASSETS);
  auto keys = provider.keys();
  std::sort(keys.begin(), keys.end());
  EXPECT_EQ(keys, (std::vector<std::string_view>{"/index.html", "/logo.png", "/pill.html"}));
  for (auto key : keys)
    EXPECT_TRUE(provider.script_hashes(key).empty()) << key;
}

// key is a string_view so that it can hold an embedded NUL: the TrailingNul row is 12 bytes long,
// not 11.
struct AbsentKey {
  const char* name;
  std::string_view key;
};

class AbsentKeyTest : public ::testing::TestWithParam<AbsentKey> {};

TEST_P(AbsentKeyTest, IsNotServed) {
  EXPECT_FALSE(fw::AssetProvider(EMBEDDED_ASSETS).get(GetParam().key).has_value());
}

using namespace std::string_view_literals;
// Each row differs from a served key by case or by a single character, so lookup must be an exact,
// case-sensitive byte match with no path normalisation.
INSTANTIATE_TEST_SUITE_P(NearMisses, AbsentKeyTest,
                         ::testing::Values(AbsentKey{"NoLeadingSlash", "index.html"sv},
                                           AbsentKey{"OtherCase", "/INDEX.HTML"sv},
                                           AbsentKey{"TrailingSlash", "/index.html/"sv},
                                           AbsentKey{"DoubleSlash", "//index.html"sv},
                                           AbsentKey{"ShortExtension", "/index.htm"sv},
                                           AbsentKey{"TrailingSpace", "/logo.png "sv},
                                           AbsentKey{"TrailingNul", "/index.html\0"sv},
                                           AbsentKey{"Root", "/"sv}, AbsentKey{"Empty", ""sv},
                                           AbsentKey{"Unknown", "/missing.html"sv}),
                         [](const auto& info) { return std::string(info.param.name); });

// Streams that are not one whole Brotli stream; the first bytes come from a real entry.
std::vector<unsigned char> damaged(const std::string& how) {
  // Starts from the real compressed bytes of /index.html; the find_if result is dereferenced
  // directly, so that entry must exist in the table.
  const auto& entry = *std::find_if(EMBEDDED_ASSETS.entries.begin(), EMBEDDED_ASSETS.entries.end(),
                                    [](const auto& e) { return e.key == "/index.html"; });
  std::vector<unsigned char> bytes(entry.compressed.begin(), entry.compressed.end());
  // Halving the length cuts the stream short; "trailing bytes" appends two bytes after a complete
  // stream, so the decoder must also refuse data past its end.
  if (how == "truncated") bytes.resize(bytes.size() / 2);
  if (how == "trailing bytes") bytes.insert(bytes.end(), {0x00, 0x42});
  // Any other value of how returns the intact stream.
  if (how == "garbage") bytes.assign(64, 0xff);
  if (how == "empty") bytes.clear();
  return bytes;
}

class CorruptStreamTest : public ::testing::TestWithParam<std::string> {};

TEST_P(CorruptStreamTest, GivesNothing) {
  const auto bytes = damaged(GetParam());
  // A one-entry table with the real key and type, so only the stream itself differs from the good
  // case; the span points at this local entry, which outlives the provider.
  const fw::EmbeddedAsset entry{"/index.html", bytes, "text/html; charset=utf-8"};
  const fw::AssetProvider provider(fw::EmbeddedAssetTable{std::span(&entry, 1)});
  EXPECT_FALSE(provider.get("/index.html").has_value());
}

INSTANTIATE_TEST_SUITE_P(Table, CorruptStreamTest,
                         ::testing::Values("truncated", "trailing bytes", "garbage", "empty"),
                         [](const auto& info) {
                           // gtest only accepts letters, digits and underscores in parameter
                           // names, so "trailing bytes" becomes trailing_bytes.
                           std::string name = info.param;
                           std::replace(name.begin(), name.end(), ' ', '_');
                           return name;
                         });

TEST(AssetProviderTest, ServesTheSameBytesToConcurrentReaders) {
  const fw::AssetProvider provider(EMBEDDED_ASSETS);
  const auto expected = provider.get("/logo.png");
  ASSERT_TRUE(expected.has_value());
  // Each of four threads makes eight gets and counts those equal to the first read. Each thread
  // writes only its own slot, and join() makes the counts visible, so a full pass is {8, 8, 8, 8}.
  std::vector<int> same(4, 0);
  std::vector<std::thread> readers;
  for (size_t i = 0; i < same.size(); ++i) {
    readers.emplace_back([&, i] {
      for (int round = 0; round < 8; ++round) {
        const auto got = provider.get("/logo.png");
        same[i] += got && got->bytes == expected->bytes;
      }
    });
  }
  for (auto& t : readers)
    t.join();
  EXPECT_EQ(same, std::vector<int>(4, 8));
}

class StartPageTextTest : public ::testing::TestWithParam<std::string> {};

// Each row is a fragment that must occur somewhere in the served page; the order of the rows says
// nothing about their order in the page.
TEST_P(StartPageTextTest, IsInTheServedPage) {
  EXPECT_NE(served_text("/index.html").find(GetParam()), std::string::npos) << GetParam();
}

// HM_TEST_WEB_ORIGIN is joined to the row by literal concatenation, so the expected default
// address follows the configured origin.
INSTANTIATE_TEST_SUITE_P(
    Table, StartPageTextTest,
    ::testing::Values(
        "<html lang=\"en\">", "<meta charset=\"utf-8\">",
        "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">",
        "<title>Harrowmint</title>", "<div class=\"wrap\">",
        "<img src=\"logo.png\" alt=\"Harrowmint\">", "<div class=\"loading\" id=\"loading\">",
        "<h1>Harrowmint</h1>", "<p>Opening your workspace\u2026</p>",
        "<div class=\"spinner\" role=\"status\" aria-label=\"Loading\"></div>",
        "<div class=\"offline\" id=\"offline\">", "<h1>Couldn't reach Harrowmint</h1>",
        "<p>The app couldn't load your workspace.<br>Check your connection and try again.</p>",
        "<button type=\"button\" id=\"retry\">Try again</button>",
        "<p class=\"hint\">If this keeps happening, your antivirus or firewall<br>may be blocking "
        "the app \u2014 allow Harrowmint<br>in its settings, then try again.</p>",
        "const DEFAULT_APP_URL = \"" HM_TEST_WEB_ORIGIN "/desktop-auth\";",
        "const OVERRIDE_KEY = \"harrowmint-desktop.app-url\";", "30000", "let fallbackTimer",
        "function target()", "localStorage.getItem(OVERRIDE_KEY)", "catch (e)",
        "function showOffline()", "function scheduleFallback()", "function go()",
        "navigator.onLine === false", "location.replace(target())",
        "document.getElementById(\"retry\").addEventListener(\"click\", go)",
        "window.addEventListener(\"online\", go)", "\"visibilitychange\"",
        "document.readyState === \"complete\"", "color-scheme: light dark", "#FBFBFD", "#0f172a",
        "#0E0E16", "#f1f5f9", "#64748b", "#94a3b8", "#e2e8f0", "#5B5BD6", "#2a2a3c", "#8B8BFF",
        "#3D3DD6", "@media (prefers-color-scheme: dark)", "animation: spin 0.9s linear infinite",
        "box-shadow: 0 12px 32px rgba(91,91,214,.25)", "box-shadow: 0 8px 20px rgba(91,91,214,.3)"),
    [](const auto& info) { return test::row_name(info.param); });

TEST(StartPageTest, BlocksComeInOrderAndNothingLoadsFromElsewhere) {
  const std::string page = served_text("/index.html");
  const auto logo = page.find("<img src=\"logo.png\"");
  const auto loading = page.find("id=\"loading\"");
  const auto offline = page.find("id=\"offline\"");
  // Asserting only offline is enough: a missing logo or loading block gives npos, which is greater
  // than any real position, so one of the two EXPECT_LT checks below then fails.
  ASSERT_NE(offline, std::string::npos);
  EXPECT_LT(logo, loading);
  EXPECT_LT(loading, offline);
  // The first four markers would pull in outside stylesheets, scripts or files; none of the listed
  // markers may appear anywhere in the page.
  for (const char* outside : {"<link", "<script src", "@import", "url(", "@HARROWMINT"}) {
    EXPECT_EQ(page.find(outside), std::string::npos) << outside;
  }
}

}  // namespace
}  // namespace hm
