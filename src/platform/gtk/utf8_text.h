#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace hm::gtk {

// True when `text` is valid UTF-8; NUL bytes, which GLib's check refuses, are allowed.
bool is_utf8(std::string_view text);
// ISO-8859-1 bytes (X11's STRING) as UTF-8; nothing when they cannot be converted.
std::optional<std::string> latin1_to_utf8(std::string_view text);

}  // namespace hm::gtk
