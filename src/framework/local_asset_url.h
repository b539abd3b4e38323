#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace hm::fw {

// The address that loads the embedded asset `path` ("index.html") from `local_origin`.
std::string local_asset_url(std::string_view local_origin, std::string_view path);

// The asset key ("/index.html") that `url` names, or nothing when `url` is not a plain path
// below `local_origin`: another scheme, host or port, a fragment, an empty, "." or ".." segment,
// or a backslash. A query is left to the page and does not change the key. The key still has to
// match an asset exactly; nothing here touches the file system.
std::optional<std::string> local_asset_key(std::string_view url, std::string_view local_origin);

}  // namespace hm::fw
