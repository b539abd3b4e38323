#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace hm {

// Text helpers for task titles and stop times. Counts and cuts are in Unicode scalar values.

// Removes invisible format characters and turns control characters into spaces.
std::string sanitize_text(std::string_view text);

// sanitize_text, trimmed of white space at both ends and cut to `max` characters; none when
// nothing is left.
std::optional<std::string> sanitize_label(const std::optional<std::string>& text, size_t max);

// "17:30" -> "5:30 pm"; none for anything but two ASCII digits, a colon and two ASCII digits
// naming a valid time of day.
std::optional<std::string> format_stop_time(const std::optional<std::string>& text);

}  // namespace hm
