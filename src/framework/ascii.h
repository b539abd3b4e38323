#pragma once

#include <algorithm>
#include <cctype>
#include <string>
#include <string_view>

namespace hm::fw {

// Case changes of ASCII letters only, whatever the locale: for names, schemes and key names.
inline std::string ascii_upper(std::string_view s) {
  std::string out(s);
  std::transform(out.begin(), out.end(), out.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return out;
}

inline std::string ascii_lower(std::string_view s) {
  std::string out(s);
  std::transform(out.begin(), out.end(), out.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

}  // namespace hm::fw
