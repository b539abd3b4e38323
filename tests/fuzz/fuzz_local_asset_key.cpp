// The asset key of a request to the local origin, as the web view hands it over: any address
// is refused or names a plain path below the origin, and the address built from a key gives
// that key back.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "framework/local_asset_url.h"
#include "fuzz_check.h"

namespace {

constexpr std::string_view kLocalOrigin = "harrowmint://localhost";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
  const std::string_view url(reinterpret_cast<const char*>(bytes), size);
  const auto key = hm::fw::local_asset_key(url, kLocalOrigin);
  if (!key) return 0;

  HM_FUZZ_CHECK(url.substr(0, kLocalOrigin.size() + 1) == std::string(kLocalOrigin) + "/");
  HM_FUZZ_CHECK(key->size() > 1 && key->front() == '/');
  HM_FUZZ_CHECK(key->find_first_of("?#\\") == std::string::npos);
  // Every segment names something: no empty, "." or ".." segment can climb out.
  for (size_t start = 1; start <= key->size();) {
    const size_t end = std::min(key->find('/', start), key->size());
    const std::string_view segment = std::string_view(*key).substr(start, end - start);
    HM_FUZZ_CHECK(!segment.empty() && segment != "." && segment != "..");
    start = end + 1;
  }
  HM_FUZZ_CHECK(
      hm::fw::local_asset_key(hm::fw::local_asset_url(kLocalOrigin, *key), kLocalOrigin) == key);
  return 0;
}
