#pragma once

#include <string_view>

namespace hm::fake {

// UTF-8 as GLib checks it (no overlong forms, surrogates or code points past U+10FFFF), with NUL
// bytes allowed, as the GTK backend allows them.
bool is_utf8(std::string_view text);

}  // namespace hm::fake
