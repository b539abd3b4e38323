/*
 * Sorts a committed address into local or remote by a prefix test.
 */
#include "framework/page_origin.h"

namespace hm::fw {

PageOrigin classify_page(const std::string& committed_url, const std::string& local_origin) {
  const std::string prefix = local_origin + "/";
  const bool local =
      committed_url.size() >= prefix.size() && committed_url.compare(0, prefix.size(), prefix) == 0;
  return PageOrigin{local ? PageOrigin::Kind::kLocal : PageOrigin::Kind::kRemote, committed_url};
}

}  // namespace hm::fw
