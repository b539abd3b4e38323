#pragma once

#include <string>
#include <string_view>

namespace hm::fw {

// ASCII character classes and case changes, whatever the locale: <cctype> follows the locale
// that GTK sets from the environment, under which an 8-bit locale counts bytes of UTF-8 text as
// letters. For names, schemes, key names and encodings.
constexpr bool is_ascii_digit(char c) {
  return c >= '0' && c <= '9';
}

constexpr bool is_ascii_alpha(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

constexpr bool is_ascii_alnum(char c) {
  return is_ascii_alpha(c) || is_ascii_digit(c);
}

constexpr char ascii_to_upper(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

constexpr char ascii_to_lower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

inline std::string ascii_upper(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    c = ascii_to_upper(c);
  return out;
}

inline std::string ascii_lower(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    c = ascii_to_lower(c);
  return out;
}

}  // namespace hm::fw
