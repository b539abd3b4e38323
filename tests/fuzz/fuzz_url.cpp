// The address parser behind the bridge's origin check and the navigation rules: for any two
// texts the origin check is symmetric, an address with a host shares its own origin, and every
// address that parses matches itself as a pattern.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "framework/page_bridge.h"
#include "framework/url.h"
#include "fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(bytes), size);
  const size_t cut = input.find('\n');
  const std::string_view a = input.substr(0, cut);
  const std::string_view b = cut == std::string_view::npos ? a : input.substr(cut + 1);

  const auto url = hm::fw::parse_url(a);
  HM_FUZZ_CHECK(hm::fw::same_origin(a, b) == hm::fw::same_origin(b, a));
  HM_FUZZ_CHECK(hm::fw::same_origin(a, a) == (url && !url->host.empty()));
  HM_FUZZ_CHECK(hm::fw::url_matches_pattern(a, a) == url.has_value());
  if (url) {
    for (const char c : url->scheme)
      HM_FUZZ_CHECK(!(c >= 'A' && c <= 'Z'));
    for (const char c : url->host)
      HM_FUZZ_CHECK(!(c >= 'A' && c <= 'Z'));
  }
  return 0;
}
