/*
 * Cleans task titles and formats stop times for display. Text is decoded from UTF-8 into scalar
 * values, filtered or trimmed as scalars, and encoded again, so no count or cut splits a
 * character. sanitize_label runs sanitize_text first, then decodes its output again to trim and
 * cut it.
 */
#include "main/presence_text.h"

#include <vector>

namespace hm {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

// Decodes UTF-8; a malformed sequence reads as one U+FFFD per byte.
std::vector<char32_t> decode(std::string_view text) {
  std::vector<char32_t> out;
  out.reserve(text.size());
  size_t i = 0;
  while (i < text.size()) {
    const auto b0 = static_cast<unsigned char>(text[i]);
    size_t len = 0;
    char32_t cp = 0;
    // min is the smallest value a sequence of this length may carry; anything smaller is an
    // overlong form.
    char32_t min = 0;
    if (b0 < 0x80) {
      len = 1;
      cp = b0;
    } else if ((b0 & 0xE0) == 0xC0) {
      len = 2;
      cp = b0 & 0x1F;
      min = 0x80;
    } else if ((b0 & 0xF0) == 0xE0) {
      len = 3;
      cp = b0 & 0x0F;
      min = 0x800;
    } else if ((b0 & 0xF8) == 0xF0) {
      len = 4;
      cp = b0 & 0x07;
      min = 0x10000;
    }
    // A lead byte that matches no pattern (a continuation byte, or 0xF8 and above) leaves len at 0
    // and is invalid; so is a sequence cut short by the end of the text.
    bool valid = len != 0 && i + len <= text.size();
    for (size_t k = 1; valid && k < len; ++k) {
      const auto b = static_cast<unsigned char>(text[i + k]);
      if ((b & 0xC0) != 0x80) valid = false;
      cp = (cp << 6) | (b & 0x3F);
    }
    // For example, C0 80 decodes to 0, which is below min 0x80, so it is rejected; surrogates and
    // values above 0x10FFFF are rejected the same way.
    if (valid && len > 1 && (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))) {
      valid = false;
    }
    if (!valid) {
      out.push_back(kReplacement);
      // Only the lead byte is consumed, so the bytes after it are decoded afresh and each bad byte
      // gives its own U+FFFD.
      ++i;
      continue;
    }
    out.push_back(cp);
    i += len;
  }
  return out;
}

void encode(char32_t cp, std::string& out) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

bool is_removed(char32_t c) {
  return c == 0x061C || c == 0x180E || (c >= 0x200B && c <= 0x200F) ||
         (c >= 0x202A && c <= 0x202E) || (c >= 0x2060 && c <= 0x206F) || c == 0xFEFF ||
         (c >= 0xFFF9 && c <= 0xFFFB);
}

bool is_control(char32_t c) {
  return c <= 0x1F || (c >= 0x7F && c <= 0x9F);
}

// The Unicode White_Space set.
bool is_white_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
         c == 0x3000;
}

bool is_ascii_digit(char c) {
  return c >= '0' && c <= '9';
}

}  // namespace

std::string sanitize_text(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char32_t c : decode(text)) {
    if (is_removed(c)) continue;
    // Control characters, tab and newline among them, become U+0020, while the removed format
    // characters vanish entirely.
    encode(is_control(c) ? U' ' : c, out);
  }
  return out;
}

std::optional<std::string> sanitize_label(const std::optional<std::string>& text, size_t max) {
  if (!text) return std::nullopt;
  const std::vector<char32_t> chars = decode(sanitize_text(*text));
  size_t begin = 0;
  size_t end = chars.size();
  while (begin < end && is_white_space(chars[begin]))
    ++begin;
  while (end > begin && is_white_space(chars[end - 1]))
    --end;
  if (begin == end) return std::nullopt;
  // The cut comes after trimming and counts scalar values: "héllo" with max 2 gives "hé". White
  // space inside the kept span is not trimmed again, so "a b" with max 2 gives "a ".
  if (end - begin > max) end = begin + max;
  std::string out;
  for (size_t i = begin; i < end; ++i)
    encode(chars[i], out);
  return out;
}

std::optional<std::string> format_stop_time(const std::optional<std::string>& text) {
  if (!text || text->size() != 5) return std::nullopt;
  const std::string& t = *text;
  if (!is_ascii_digit(t[0]) || !is_ascii_digit(t[1]) || t[2] != ':' || !is_ascii_digit(t[3]) ||
      !is_ascii_digit(t[4])) {
    return std::nullopt;
  }
  const int hour = (t[0] - '0') * 10 + (t[1] - '0');
  const int minutes = (t[3] - '0') * 10 + (t[4] - '0');
  if (hour >= 24 || minutes >= 60) return std::nullopt;
  // For example, "00:05" gives 12:05 am, "12:00" gives 12:00 pm and "17:30" gives 5:30 pm; the
  // minutes are copied as written, and the hour loses its leading zero.
  const int hour12 = hour == 0 ? 12 : (hour > 12 ? hour - 12 : hour);
  return std::to_string(hour12) + ":" + t.substr(3, 2) + (hour < 12 ? " am" : " pm");
}

}  // namespace hm
