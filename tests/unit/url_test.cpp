#include "framework/url.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <string>

#include "framework/ascii.h"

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

// Unreserved characters stay as they are; every other UTF-8 byte becomes %XX in uppercase hex, so
// é gives %C3%A9.
TEST(PercentEncode, KeepsUnreservedAndEncodesTheRestAsUtf8Bytes) {
  EXPECT_EQ(fw::percent_encode("aZ09-._~"), "aZ09-._~");
  EXPECT_EQ(fw::percent_encode("a b&c=d/é"), "a%20b%26c%3Dd%2F%C3%A9");
}

// GTK sets the C library's locale from the environment; under an 8-bit locale <cctype> counts
// bytes of UTF-8 text as letters.
class UnderLocale : public ::testing::TestWithParam<const char*> {
 protected:
  // setlocale's result is copied into a string because a later call may overwrite the text it
  // points to; TearDown restores it for later tests.
  void SetUp() override {
    saved_ = std::setlocale(LC_ALL, nullptr);
    if (std::setlocale(LC_ALL, GetParam()) == nullptr) {
      GTEST_SKIP() << GetParam() << " is not installed (scripts/install-deps.sh makes it)";
    }
  }
  void TearDown() override { std::setlocale(LC_ALL, saved_.c_str()); }

 private:
  std::string saved_;
};

TEST_P(UnderLocale, EveryByteIsEncodedAndCasedAsAscii) {
  const std::string unreserved =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-._~";
  // Over all 256 bytes, only the 66 unreserved characters survive encoding, and the case helpers
  // move only A-Z and a-z by 32, leaving high bytes alone even where the locale counts them as
  // letters.
  for (int b = 0; b < 256; ++b) {
    const std::string byte(1, static_cast<char>(b));
    const bool kept = unreserved.find(static_cast<char>(b)) != std::string::npos;
    char hex[4];
    // Two uppercase hex digits after a percent sign, e.g. byte 32 gives %20; four chars hold that
    // and the NUL.
    std::snprintf(hex, sizeof hex, "%%%02X", b);
    EXPECT_EQ(fw::percent_encode(byte), kept ? byte : std::string(hex)) << "byte " << b;
    const bool upper = b >= 'A' && b <= 'Z';
    const bool lower = b >= 'a' && b <= 'z';
    EXPECT_EQ(fw::ascii_lower(byte), std::string(1, static_cast<char>(upper ? b + 32 : b))) << b;
    EXPECT_EQ(fw::ascii_upper(byte), std::string(1, static_cast<char>(lower ? b - 32 : b))) << b;
  }
  EXPECT_EQ(fw::percent_encode("d\u00e9j\u00e0 vu"), "d%C3%A9j%C3%A0%20vu");
  // A non-ASCII byte in the scheme makes parse_url fail; the result is read as a bool.
  EXPECT_FALSE(fw::parse_url("h\xe9ttp://example.com/"));
}

// Test names keep only ASCII letters and digits, so en_US.ISO-8859-1 becomes enUSISO88591.
INSTANTIATE_TEST_SUITE_P(Locales, UnderLocale,
                         ::testing::Values("C", "en_US.ISO-8859-1", "C.UTF-8"),
                         [](const auto& info) {
                           std::string name;
                           for (char c : std::string(info.param)) {
                             if (fw::is_ascii_alnum(c)) name += c;
                           }
                           return name;
                         });

}  // namespace
}  // namespace hm
