#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>

namespace hm {

// The first `limit` characters (code points) of UTF-8 `text`, and whether anything was cut. A
// cut never splits a character.
std::pair<std::string, bool> truncate_chars(std::string_view text, size_t limit);

}  // namespace hm
