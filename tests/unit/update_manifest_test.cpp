/*
 * Table-driven tests for reading an update feed's release manifest, choosing a platform entry,
 * ordering feed versions, reading a Content-Length value and capping a downloaded body. Each
 * manifest row goes through one parameterized test that expects either an error code or the
 * release's url, signature and version. kLinuxKeys matches what update_platform_keys yields for a
 * Linux run package, so the manifest rows also check that key order decides which entry wins. The
 * standalone tests cover notes and date, key order, the leading-v rule, header digits and the
 * points where BodyCollector stops.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "framework/result.h"
#include "framework/semver.h"
#include "framework/update/body_collector.h"
#include "framework/update/release_manifest.h"
#include "framework/update/updater.h"

namespace hm {
namespace {

// Most specific key first: the RunEntryBeforePlain row shows this order, not the JSON order, picks
// the entry, and RunEntryWithoutSignatureFallsBack shows an entry lacking a signature is passed
// over for the next key.
const std::vector<std::string> kLinuxKeys = {"linux-x86_64-run", "linux-x86_64"};

// One manifest row: name becomes the test name suffix and body is the raw JSON; a row with no url
// must fail with `code`, otherwise `version` is what the parsed version prints.
struct ManifestCase {
  const char* name;
  const char* body;
  // The release's url, or the error code.
  std::optional<std::string> url;
  // Read only when url is empty, so passing rows leave it blank; the version default fits every
  // passing body, LeadingVs included once its vv is dropped.
  const char* code = "";
  const char* version = "0.1.14";
};

// These two codes keep a feed with no entry for these keys apart from a malformed feed.
constexpr const char* kInvalid = fw::errc::kInvalidArgument;
constexpr const char* kNoPlatform = fw::errc::kNotFound;

// PlatformsWinOverTopLevel shows that a platforms object, even an empty one, hides the top-level
// url and signature. DateWithFractionAndOffset shows pub_date accepts a lowercase t, a fractional
// second, a second of 60 and a numeric offset, while DateNotInCalendar refuses 29 February in a
// year that is not a leap year.
const ManifestCase kManifestCases[] = {
    {"RunEntry",
     R"({"version":"0.1.14","platforms":{"linux-x86_64-run":{"url":"https://f.test/a","signature":"S"}}})",
     "https://f.test/a"},
    {"PlainEntryOnly",
     R"({"version":"0.1.14","platforms":{"linux-x86_64":{"url":"https://f.test/b","signature":"S"}}})",
     "https://f.test/b"},
    {"RunEntryBeforePlain",
     R"({"version":"0.1.14","platforms":{"linux-x86_64":{"url":"https://f.test/b","signature":"S"},
        "linux-x86_64-run":{"url":"https://f.test/a","signature":"S"}}})",
     "https://f.test/a"},
    {"RunEntryWithoutSignatureFallsBack",
     R"({"version":"0.1.14","platforms":{"linux-x86_64-run":{"url":"https://f.test/a"},
        "linux-x86_64":{"url":"https://f.test/b","signature":"S"}}})",
     "https://f.test/b"},
    {"OnlyWindowsEntries",
     R"({"version":"0.1.14","platforms":{"windows-x86_64-nsis":{"url":"https://f.test/w","signature":"S"},
        "windows-x86_64":{"url":"https://f.test/w","signature":"S"}}})",
     std::nullopt, kNoPlatform},
    {"PlatformsWinOverTopLevel",
     R"({"version":"0.1.14","url":"https://f.test/t","signature":"S","platforms":{}})",
     std::nullopt, kNoPlatform},
    {"PlatformsNotAnObject", R"({"version":"0.1.14","platforms":[]})", std::nullopt, kInvalid},
    {"TopLevelUrlAndSignature", R"({"version":"0.1.14","url":"https://f.test/t","signature":"S"})",
     "https://f.test/t"},
    {"TopLevelWithoutSignature", R"({"version":"0.1.14","url":"https://f.test/t"})", std::nullopt,
     kInvalid},
    {"TopLevelWithoutUrl", R"({"version":"0.1.14","signature":"S"})", std::nullopt, kInvalid},
    {"UrlNotAbsolute", R"({"version":"0.1.14","url":"/latest/a.run","signature":"S"})",
     std::nullopt, kInvalid},
    {"NameForVersion", R"({"name":"0.1.14","url":"https://f.test/t","signature":"S"})",
     "https://f.test/t"},
    {"BothNameAndVersion",
     R"({"name":"0.1.14","version":"0.1.14","url":"https://f.test/t","signature":"S"})",
     std::nullopt, kInvalid},
    {"LeadingVs", R"({"version":"vv0.1.14","url":"https://f.test/t","signature":"S"})",
     "https://f.test/t"},
    {"NoVersion", R"({"url":"https://f.test/t","signature":"S"})", std::nullopt, kInvalid},
    {"VersionNotSemantic", R"({"version":"0.1","url":"https://f.test/t","signature":"S"})",
     std::nullopt, kInvalid},
    {"VersionNotText", R"({"version":14,"url":"https://f.test/t","signature":"S"})", std::nullopt,
     kInvalid},
    {"DateUtc",
     R"({"version":"0.1.14","pub_date":"2026-12-13T22:50:12Z","url":"https://f.test/t","signature":"S"})",
     "https://f.test/t"},
    {"DateWithFractionAndOffset",
     R"({"version":"0.1.14","pub_date":"2024-02-29t23:59:60.123-05:30","url":"https://f.test/t","signature":"S"})",
     "https://f.test/t"},
    {"DateAWord",
     R"({"version":"0.1.14","pub_date":"yesterday","url":"https://f.test/t","signature":"S"})",
     std::nullopt, kInvalid},
    {"DateWithoutZone",
     R"({"version":"0.1.14","pub_date":"2026-12-13T22:50:12","url":"https://f.test/t","signature":"S"})",
     std::nullopt, kInvalid},
    {"DateNotInCalendar",
     R"({"version":"0.1.14","pub_date":"2025-02-29T10:00:00Z","url":"https://f.test/t","signature":"S"})",
     std::nullopt, kInvalid},
    {"DateNull", R"({"version":"0.1.14","pub_date":null,"url":"https://f.test/t","signature":"S"})",
     "https://f.test/t"},
    {"NotesNotText", R"({"version":"0.1.14","notes":7,"url":"https://f.test/t","signature":"S"})",
     std::nullopt, kInvalid},
    {"NotJson", R"({"version":"0.1.14",)", std::nullopt, kInvalid},
    {"NotAnObject", R"(["0.1.14"])", std::nullopt, kInvalid},
};

class ReleaseManifest : public ::testing::TestWithParam<ManifestCase> {};

// A failing row must fail with exactly its code; a passing row must also carry signature "S",
// which every passing body uses.
TEST_P(ReleaseManifest, ReadsTheFeedsAnswer) {
  const auto& c = GetParam();
  auto release = fw::parse_release_manifest(c.body, kLinuxKeys);
  // Returning here keeps the success checks below from reading a failed result.
  if (!c.url) {
    ASSERT_FALSE(release.ok());
    EXPECT_EQ(release.error().code, c.code) << release.error().message;
    return;
  }
  ASSERT_TRUE(release.ok()) << release.error().message;
  EXPECT_EQ(release->url, *c.url);
  EXPECT_EQ(release->signature, "S");
  EXPECT_EQ(release->version.to_string(), c.version);
}

// Each instance is named after its row, so every row name must hold only letters, digits or
// underscores, as all of them do.
INSTANTIATE_TEST_SUITE_P(Cases, ReleaseManifest, ::testing::ValuesIn(kManifestCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Notes and pub_date are kept as written: the date keeps its +01:00 offset rather than being
// converted, and one leading v in the version is accepted.
TEST(ReleaseManifest, KeepsNotesAndDate) {
  auto release = fw::parse_release_manifest(
      R"({"version":"v1.0.0","notes":"Fixes","pub_date":"2026-01-02T03:04:05+01:00",
          "url":"https://f.test/t","signature":"S"})",
      kLinuxKeys);
  ASSERT_TRUE(release.ok());
  EXPECT_EQ(release->notes, "Fixes");
  EXPECT_EQ(release->pub_date, "2026-01-02T03:04:05+01:00");
}

// Each triple yields the os-arch-kind key first and the os-arch key second, so the Linux run case
// equals the kLinuxKeys the manifest rows use.
TEST(UpdatePlatformKeys, KindFirstThenOsAndArchitecture) {
  EXPECT_EQ(fw::update_platform_keys({"linux", "x86_64", "run"}), kLinuxKeys);
  EXPECT_EQ(fw::update_platform_keys({"windows", "x86_64", "nsis"}),
            (std::vector<std::string>{"windows-x86_64-nsis", "windows-x86_64"}));
}

// lower must compare strictly below higher; when same is set, the two must be equal and neither
// greater.
struct PrecedenceCase {
  const char* name;
  const char* lower;
  const char* higher;  // equal to `lower` in precedence when same
  bool same = false;
};

// Numeric parts compare by value (9 before 10), a pre-release sorts before its release, a longer
// pre-release with an equal prefix sorts later, numeric identifiers sort before alphanumeric ones,
// and build metadata after + takes no part.
const PrecedenceCase kPrecedenceCases[] = {
    {"Patch", "0.1.13", "0.1.14"},
    {"PatchNumericNotLexical", "0.1.9", "0.1.10"},
    {"MinorOverPatch", "0.1.99", "0.2.0"},
    {"MajorOverMinor", "0.99.0", "1.0.0"},
    {"PreReleaseBeforeRelease", "1.0.0-rc.1", "1.0.0"},
    {"ShorterPreReleaseFirst", "1.0.0-alpha", "1.0.0-alpha.1"},
    {"NumericBeforeAlphanumeric", "1.0.0-alpha.1", "1.0.0-alpha.beta"},
    {"NumericIdentifiersByValue", "1.0.0-beta.2", "1.0.0-beta.11"},
    {"BuildMetadataIgnored", "1.0.0+1", "1.0.0+2", true},
    {"Equal", "0.1.13", "0.1.13", true},
};

class VersionPrecedence : public ::testing::TestWithParam<PrecedenceCase> {};

// Checking > in both orders catches a comparison that answers true either way; for equal rows, ==
// together with not > pins equality.
TEST_P(VersionPrecedence, OrdersAsSemanticVersions) {
  const auto& c = GetParam();
  auto lower = fw::parse_feed_version(c.lower);
  auto higher = fw::parse_feed_version(c.higher);
  ASSERT_TRUE(lower.ok() && higher.ok());
  if (c.same) {
    EXPECT_TRUE(*lower == *higher);
    EXPECT_FALSE(*higher > *lower);
  } else {
    EXPECT_TRUE(*higher > *lower);
    EXPECT_FALSE(*lower > *higher);
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, VersionPrecedence, ::testing::ValuesIn(kPrecedenceCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Only lowercase v is stripped, as many as lead; an uppercase V, a leading space, a missing patch
// part and a leading zero in a numeric part all fail.
TEST(FeedVersion, DropsLeadingVsOnly) {
  EXPECT_EQ(fw::parse_feed_version("v0.1.14")->to_string(), "0.1.14");
  EXPECT_EQ(fw::parse_feed_version("vvv0.1.14-rc.1")->to_string(), "0.1.14-rc.1");
  EXPECT_FALSE(fw::parse_feed_version("V0.1.14").ok());
  EXPECT_FALSE(fw::parse_feed_version(" 0.1.14").ok());
  EXPECT_FALSE(fw::parse_feed_version("0.1").ok());
  EXPECT_FALSE(fw::parse_feed_version("01.1.14").ok());
}

// Only ASCII digits after at most one +; a minus sign, a space, a trailing letter, an empty value,
// a lone + and a value that overflows all give nullopt rather than a partial number.
TEST(ContentLength, VisibleDecimalDigitsWithOptionalPlus) {
  EXPECT_EQ(fw::parse_content_length("1234"), 1234u);
  EXPECT_EQ(fw::parse_content_length("+5"), 5u);
  EXPECT_EQ(fw::parse_content_length(""), std::nullopt);
  EXPECT_EQ(fw::parse_content_length("+"), std::nullopt);
  EXPECT_EQ(fw::parse_content_length("-1"), std::nullopt);
  EXPECT_EQ(fw::parse_content_length(" 12"), std::nullopt);
  EXPECT_EQ(fw::parse_content_length("12a"), std::nullopt);
  EXPECT_EQ(fw::parse_content_length("99999999999999999999999"), std::nullopt);
}

// With a limit of 8: a declared length of 9 stops at the head. Without one, the first 5 bytes fit
// and are kept, while the next 5 would make 10, so they stop the download and are not appended. A
// 404 head also stops, but it is not an over-limit case, and its status stays readable.
TEST(BodyCollector, StopsAtTheLimitWhileTheBodyArrives) {
  const std::vector<uint8_t> five(5, 'x');
  fw::BodyCollector announced(8);
  EXPECT_FALSE(announced.on_head({200, {{"content-length", "9"}}}));
  EXPECT_TRUE(announced.over_limit());

  fw::BodyCollector unannounced(8);
  ASSERT_TRUE(unannounced.on_head({200, {}}));
  EXPECT_TRUE(unannounced.on_chunk(five));
  EXPECT_FALSE(unannounced.on_chunk(five));
  EXPECT_TRUE(unannounced.over_limit());
  EXPECT_EQ(unannounced.body().size(), 5u);

  fw::BodyCollector failed(8);
  EXPECT_FALSE(failed.on_head({404, {}}));
  EXPECT_FALSE(failed.over_limit());
  EXPECT_EQ(failed.status(), 404);
}

}  // namespace
}  // namespace hm
