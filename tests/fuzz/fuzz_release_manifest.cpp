// The release manifest reader: any bytes are a release or an invalid-argument / not-found
// error, never a crash. What it accepts holds: a version that comes back unchanged through its
// text, an absolute download address, a date that is RFC 3339 when there is one. The version
// and date readers also see the raw bytes, which the JSON wrapping rarely lets through whole.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "framework/result.h"
#include "framework/update/release_manifest.h"
#include "framework/url.h"
#include "fuzz_check.h"

namespace {

const std::vector<std::string> kKeys = hm::fw::update_platform_keys({"linux", "x86_64", "run"});

void check_version(const hm::fw::SemVer& version) {
  const auto again = hm::fw::SemVer::parse(version.to_string());
  HM_FUZZ_CHECK(again.ok());
  HM_FUZZ_CHECK(again->to_string() == version.to_string());
  HM_FUZZ_CHECK(*again == version);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(bytes), size);

  if (const auto version = hm::fw::parse_feed_version(text)) check_version(*version);
  (void)hm::fw::is_rfc3339_date_time(text);

  const auto release = hm::fw::parse_release_manifest(text, kKeys);
  if (!release) {
    const std::string& code = release.error().code;
    HM_FUZZ_CHECK(code == hm::fw::errc::kInvalidArgument || code == hm::fw::errc::kNotFound);
    return 0;
  }
  check_version(release->version);
  const auto url = hm::fw::parse_url(release->url);
  HM_FUZZ_CHECK(url && !url->host.empty());
  if (release->pub_date) HM_FUZZ_CHECK(hm::fw::is_rfc3339_date_time(*release->pub_date));
  // The same bytes read twice give the same release.
  const auto again = hm::fw::parse_release_manifest(text, kKeys);
  HM_FUZZ_CHECK(again.ok() && again->url == release->url &&
                again->signature == release->signature && again->notes == release->notes &&
                again->version.to_string() == release->version.to_string());
  return 0;
}
