#include "framework/url.h"

#include <gtest/gtest.h>

namespace hm {
namespace {

struct MatchCase {
  const char* name;
  const char* url;
  const char* pattern;
  bool matches;
};

class UrlPattern : public ::testing::TestWithParam<MatchCase> {};

TEST_P(UrlPattern, Matches) {
  EXPECT_EQ(fw::url_matches_pattern(GetParam().url, GetParam().pattern), GetParam().matches);
}

INSTANTIATE_TEST_SUITE_P(
    Table, UrlPattern,
    ::testing::Values(
        MatchCase{"SameOrigin", "https://app.harrowmint.com/desktop-auth",
                  "https://app.harrowmint.com/*", true},
        MatchCase{"RootWithoutSlash", "https://app.harrowmint.com", "https://app.harrowmint.com/*",
                  true},
        MatchCase{"QueryAndFragment", "https://app.harrowmint.com/capture?source=desktop#x",
                  "https://app.harrowmint.com/*", true},
        MatchCase{"ExplicitDefaultPort", "https://app.harrowmint.com:443/a",
                  "https://app.harrowmint.com/*", true},
        MatchCase{"HostCase", "https://APP.harrowmint.com/a", "https://app.harrowmint.com/*", true},
        MatchCase{"PlainHttp", "http://app.harrowmint.com/a", "https://app.harrowmint.com/*",
                  false},
        MatchCase{"OtherHost", "https://evil.example/a", "https://app.harrowmint.com/*", false},
        MatchCase{"SuffixHost", "https://app.harrowmint.com.evil.example/a",
                  "https://app.harrowmint.com/*", false},
        MatchCase{"Credentials", "https://app.harrowmint.com@evil.example/a",
                  "https://app.harrowmint.com/*", false},
        MatchCase{"OtherPort", "https://app.harrowmint.com:8443/a", "https://app.harrowmint.com/*",
                  false},
        MatchCase{"LoopbackPort", "http://127.0.0.1:47311/app", "http://127.0.0.1:47311/*", true},
        MatchCase{"LoopbackOtherPort", "http://127.0.0.1:47312/app", "http://127.0.0.1:47311/*",
                  false},
        MatchCase{"LocalScheme", "harrowmint://localhost/index.html",
                  "https://app.harrowmint.com/*", false},
        MatchCase{"Garbage", "not a url", "https://app.harrowmint.com/*", false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PercentEncode, KeepsUnreservedAndEncodesTheRestAsUtf8Bytes) {
  EXPECT_EQ(fw::percent_encode("aZ09-._~"), "aZ09-._~");
  EXPECT_EQ(fw::percent_encode("a b&c=d/é"), "a%20b%26c%3Dd%2F%C3%A9");
}

}  // namespace
}  // namespace hm
