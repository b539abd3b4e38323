#include "main/truncate_chars.h"

namespace hm {
namespace {

bool is_continuation(char byte) {
  return (static_cast<unsigned char>(byte) & 0xC0) == 0x80;
}

}  // namespace

std::pair<std::string, bool> truncate_chars(std::string_view text, size_t limit) {
  size_t chars = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (is_continuation(text[i])) continue;
    // A lead byte past the limit starts the first character that does not fit.
    if (chars == limit) return {std::string(text.substr(0, i)), true};
    ++chars;
  }
  return {std::string(text), false};
}

}  // namespace hm
