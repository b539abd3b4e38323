#pragma once

#include <string>

namespace hm::fw {

// Where a calling page comes from: the program's own embedded content, or a remote address.
struct PageOrigin {
  enum class Kind { kLocal, kRemote };
  Kind kind = Kind::kRemote;
  std::string url;  // the page's committed address

  bool is_local() const { return kind == Kind::kLocal; }
  bool operator==(const PageOrigin&) const = default;
};

// The origin of the program's embedded content on this platform, e.g. "harrowmint://localhost".
// A page is local content exactly when its committed address starts with this origin and "/".
PageOrigin classify_page(const std::string& committed_url, const std::string& local_origin);

}  // namespace hm::fw
