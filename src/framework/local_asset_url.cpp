/*
 * Builds addresses for embedded assets below a local origin, and turns such addresses back into
 * asset keys. It refuses any path with a segment that is empty, "." or "..".
 */
#include "framework/local_asset_url.h"

#include <algorithm>

namespace hm::fw {

std::string local_asset_url(std::string_view local_origin, std::string_view path) {
  while (!path.empty() && path.front() == '/')
    path.remove_prefix(1);
  return std::string(local_origin) + "/" + std::string(path);
}

std::optional<std::string> local_asset_key(std::string_view url, std::string_view local_origin) {
  const std::string prefix = std::string(local_origin) + "/";
  if (url.size() <= prefix.size() || url.substr(0, prefix.size()) != prefix) return std::nullopt;
  // A query is the page's own (the start page reads one); the key is the path before it.
  std::string_view path = url.substr(prefix.size());
  path = path.substr(0, path.find('?'));
  if (path.find_first_of("#\\") != std::string_view::npos) return std::nullopt;
  size_t start = 0;
  // The loop runs once more after the last slash, so a trailing slash leaves an empty last
  // segment. "a/" is refused, while "a/b.js" checks "a", then "b.js".
  while (start <= path.size()) {
    const size_t end = std::min(path.find('/', start), path.size());
    const std::string_view segment = path.substr(start, end - start);
    if (segment.empty() || segment == "." || segment == "..") return std::nullopt;
    start = end + 1;
  }
  return "/" + std::string(path);
}

}  // namespace hm::fw
