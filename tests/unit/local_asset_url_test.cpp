/*
 * Checks how app paths become addresses of the local origin, and which addresses of that origin
 * map back to an asset key. The key is the path with its leading slash, and a query is dropped.
 * Another host, a port, another scheme, a fragment, a dot or empty segment, a backslash, or an
 * empty path gives no key.
 */
#include "framework/local_asset_url.h"

#include <gtest/gtest.h>

namespace hm {
namespace {

constexpr const char* kOrigin = "harrowmint://localhost";

TEST(LocalAssetUrl, AppPathBecomesAnAddressOfTheLocalOrigin) {
  EXPECT_EQ(fw::local_asset_url(kOrigin, "index.html"), "harrowmint://localhost/index.html");
  // A leading slash on the app path is not doubled.
  EXPECT_EQ(fw::local_asset_url(kOrigin, "/pill.html"), "harrowmint://localhost/pill.html");
}

struct KeyCase {
  const char* name;
  const char* url;
  const char* key;  // nullptr: not served
};

class LocalAssetKey : public ::testing::TestWithParam<KeyCase> {};

TEST_P(LocalAssetKey, OnlyPlainPathsOfTheLocalOriginNameAKey) {
  const auto key = fw::local_asset_key(GetParam().url, kOrigin);
  if (GetParam().key == nullptr) {
    // The message is built only when the expectation fails, that is when key holds a value, so
    // *key is read only then.
    EXPECT_FALSE(key.has_value()) << *key;
  } else {
    ASSERT_TRUE(key.has_value());
    EXPECT_EQ(*key, GetParam().key);
  }
}

// Each row's name becomes its test name; rows whose key is nullptr expect no key.
INSTANTIATE_TEST_SUITE_P(
    Cases, LocalAssetKey,
    ::testing::Values(KeyCase{"Page", "harrowmint://localhost/index.html", "/index.html"},
                      KeyCase{"Nested", "harrowmint://localhost/a/logo.png", "/a/logo.png"},
                      KeyCase{"OtherHost", "harrowmint://evil/index.html", nullptr},
                      KeyCase{"HostPrefix", "harrowmint://localhost.evil/index.html", nullptr},
                      KeyCase{"Port", "harrowmint://localhost:80/index.html", nullptr},
                      KeyCase{"OtherScheme", "https://localhost/index.html", nullptr},
                      KeyCase{"DotDot", "harrowmint://localhost/../etc/passwd", nullptr},
                      KeyCase{"Dot", "harrowmint://localhost/./index.html", nullptr},
                      KeyCase{"EmptySegment", "harrowmint://localhost//index.html", nullptr},
                      KeyCase{"Query", "harrowmint://localhost/index.html?x=1", "/index.html"},
                      KeyCase{"QueryAfterDotDot", "harrowmint://localhost/../x?y", nullptr},
                      KeyCase{"QueryOnly", "harrowmint://localhost/?index.html", nullptr},
                      KeyCase{"Fragment", "harrowmint://localhost/index.html#top", nullptr},
                      KeyCase{"Backslash", "harrowmint://localhost/..\\index.html", nullptr},
                      KeyCase{"Root", "harrowmint://localhost/", nullptr},
                      KeyCase{"NoPath", "harrowmint://localhost", nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace hm
