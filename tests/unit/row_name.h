#pragma once

#include <string>
#include <string_view>

namespace hm::test {

// A test-name form of a row's own text: letters and digits kept, every other run of bytes one
// '_', none at either end. Stable from build to build, unlike a printed parameter.
inline std::string row_name(std::string_view text) {
  std::string name;
  for (unsigned char c : text) {
    const bool keep = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    if (keep) {
      name += static_cast<char>(c);
    } else if (!name.empty() && name.back() != '_') {
      name += '_';
    }
  }
  if (!name.empty() && name.back() == '_') name.pop_back();
  return name;
}

}  // namespace hm::test
