/*
 * Reads and writes the text form of DesktopPrefs. parse_prefs first checks that the whole text is
 * well-formed UTF-8, then hands it to PrefsReader. PrefsReader accepts either an object keyed by
 * the names in kKeys or an array holding the fields by position. Each known field is read by its
 * own typed reader, while values under unknown keys are checked and dropped. serialize_prefs
 * writes the fields back in kKeys order, one per line, so both forms share kKeys as their field
 * index.
 */
#include "main/desktop_prefs_record.h"

#include <array>
#include <limits>
#include <vector>

#include "framework/json.h"

namespace hm {
namespace {

// The keys in file order; a field's index is its place in the array form.
constexpr std::array<std::string_view, 8> kKeys = {"autostartAsked",
                                                   "pillVisible",
                                                   "pillX",
                                                   "pillY",
                                                   "stopRemindersEnabled",
                                                   "stopAlertsDay",
                                                   "stopAlertsFired30m",
                                                   "stopAlertsFiredStop"};

// Rejects stray continuation bytes, lead bytes of 0xF8 and above, overlong forms, surrogates and
// code points past 0x10FFFF. For example, C0 80 gives cp 0, which is below min 0x80, so it is
// rejected. ED A0 80 gives cp 0xD800, a surrogate, so it is rejected too.
bool is_valid_utf8(std::string_view s) {
  size_t i = 0;
  const size_t n = s.size();
  while (i < n) {
    const auto c = static_cast<unsigned char>(s[i]);
    if (c < 0x80) {
      ++i;
      continue;
    }
    size_t len = 0;
    uint32_t cp = 0;
    uint32_t min = 0;
    if ((c & 0xE0) == 0xC0) {
      len = 2, cp = c & 0x1F, min = 0x80;
    } else if ((c & 0xF0) == 0xE0) {
      len = 3, cp = c & 0x0F, min = 0x800;
    } else if ((c & 0xF8) == 0xF0) {
      len = 4, cp = c & 0x07, min = 0x10000;
    } else {
      return false;
    }
    // A sequence cut off by the end of the text fails here, before any byte past the end is read.
    if (n - i < len) return false;
    for (size_t k = 1; k < len; ++k) {
      const auto cc = static_cast<unsigned char>(s[i + k]);
      if ((cc & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (cc & 0x3F);
    }
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    i += len;
  }
  return true;
}

// Example: U+00E9 takes the two-byte branch and yields C3 A9. Callers pass no surrogates and
// nothing above 0x10FFFF.
void append_utf8(std::string& out, uint32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// A strict RFC 8259 reader over text already known to be UTF-8. Values of unknown keys are
// skipped without recursion, so nesting depth costs no stack.
class PrefsReader {
 public:
  explicit PrefsReader(std::string_view text) : s_(text) {}

  std::optional<DesktopPrefs> read() {
    DesktopPrefs prefs;
    skip_ws();
    bool valid = false;
    if (peek() == '{') {
      valid = read_object(prefs);
    } else if (peek() == '[') {
      valid = read_array(prefs);
    }
    if (!valid) return std::nullopt;
    skip_ws();
    // Anything but white space after the value makes the text invalid.
    if (pos_ != s_.size()) return std::nullopt;
    return prefs;
  }

 private:
  struct Text {
    std::string value;
    bool lone_surrogate = false;  // holds an escape that names no character
  };

  // -1 at the end of the text matches no character, so every comparison against peek fails there.
  int peek() const { return pos_ < s_.size() ? static_cast<unsigned char>(s_[pos_]) : -1; }

  void skip_ws() {
    while (pos_ < s_.size() &&
           (s_[pos_] == ' ' || s_[pos_] == '\t' || s_[pos_] == '\n' || s_[pos_] == '\r')) {
      ++pos_;
    }
  }

  bool take(char c) {
    if (peek() != static_cast<unsigned char>(c)) return false;
    ++pos_;
    return true;
  }

  bool take_word(std::string_view word) {
    if (s_.substr(pos_, word.size()) != word) return false;
    pos_ += word.size();
    return true;
  }

  std::optional<uint32_t> hex4() {
    // Fewer than four characters left means a short escape, which fails without reading past the
    // end.
    if (s_.size() - pos_ < 4) return std::nullopt;
    uint32_t v = 0;
    for (int k = 0; k < 4; ++k) {
      const char c = s_[pos_++];
      v <<= 4;
      if (c >= '0' && c <= '9') {
        v |= static_cast<uint32_t>(c - '0');
      } else if (c >= 'a' && c <= 'f') {
        v |= static_cast<uint32_t>(c - 'a' + 10);
      } else if (c >= 'A' && c <= 'F') {
        v |= static_cast<uint32_t>(c - 'A' + 10);
      } else {
        return std::nullopt;
      }
    }
    return v;
  }

  // A string at the current position; `out` receives its decoded text when given.
  bool read_string(Text* out) {
    if (!take('"')) return false;
    while (true) {
      const int c = peek();
      if (c < 0) return false;
      ++pos_;
      if (c == '"') return true;
      // Raw control characters are not allowed inside a JSON string. They must arrive escaped.
      if (c < 0x20) return false;
      if (c != '\\') {
        // Bytes of 0x80 and above are copied as they stand, because parse_prefs has already
        // checked the text as UTF-8.
        if (out) out->value += static_cast<char>(c);
        continue;
      }
      const int e = peek();
      if (e < 0) return false;
      ++pos_;
      char simple = 0;
      switch (e) {
        case '"':
          simple = '"';
          break;
        case '\\':
          simple = '\\';
          break;
        case '/':
          simple = '/';
          break;
        case 'b':
          simple = '\b';
          break;
        case 'f':
          simple = '\f';
          break;
        case 'n':
          simple = '\n';
          break;
        case 'r':
          simple = '\r';
          break;
        case 't':
          simple = '\t';
          break;
        case 'u':
          break;
        default:
          return false;
      }
      if (e != 'u') {
        if (out) out->value += simple;
        continue;
      }
      auto unit = hex4();
      if (!unit) return false;
      uint32_t cp = *unit;
      if (cp >= 0xD800 && cp <= 0xDBFF && s_.substr(pos_, 2) == "\\u") {
        const size_t mark = pos_;
        pos_ += 2;
        auto low = hex4();
        if (!low) return false;
        if (*low >= 0xDC00 && *low <= 0xDFFF) {
          cp = 0x10000 + ((cp - 0xD800) << 10) + (*low - 0xDC00);
        } else {
          // The high surrogate is left unpaired and is flagged below, while the second escape is
          // decoded on the next pass.
          pos_ = mark;  // the next escape stands on its own
        }
      }
      // An unpaired surrogate is flagged and left out of the text. read_text then rejects the
      // string, and a key holding one matches no known name.
      if (cp >= 0xD800 && cp <= 0xDFFF) {
        if (out) out->lone_surrogate = true;
        continue;
      }
      if (out) append_utf8(out->value, cp);
    }
  }

  // A number by the JSON grammar; tells whether it had a fraction or an exponent.
  bool read_number(bool& whole) {
    const size_t start = pos_;
    take('-');
    // A leading zero stands alone, so in "01" the reader stops after the "0". The caller then
    // fails on the "1".
    if (take('0')) {
    } else if (peek() >= '1' && peek() <= '9') {
      while (peek() >= '0' && peek() <= '9')
        ++pos_;
    } else {
      return false;
    }
    whole = true;
    if (take('.')) {
      whole = false;
      if (!(peek() >= '0' && peek() <= '9')) return false;
      while (peek() >= '0' && peek() <= '9')
        ++pos_;
    }
    if (peek() == 'e' || peek() == 'E') {
      whole = false;
      ++pos_;
      if (peek() == '+' || peek() == '-') ++pos_;
      if (!(peek() >= '0' && peek() <= '9')) return false;
      while (peek() >= '0' && peek() <= '9')
        ++pos_;
    }
    return pos_ > start;
  }

  bool read_scalar() {
    const int c = peek();
    if (c == '"') return read_string(nullptr);
    if (c == 't') return take_word("true");
    if (c == 'f') return take_word("false");
    if (c == 'n') return take_word("null");
    bool whole = false;
    return read_number(whole);
  }

  // Any JSON value, checked and dropped. Containers are tracked on a heap stack.
  bool skip_value() {
    // Each open container pushes its closing character. For example, {"a":[1]} pushes '}', reads
    // the key, then pushes ']'. The 1 is read as a scalar, and the inner loop then pops ']' and
    // '}'. A trailing comma fails, because the next value it expects is a closing character, which
    // read_scalar rejects.
    std::vector<char> open;
    while (true) {
      skip_ws();
      // A value is expected here.
      if (take('{')) {
        skip_ws();
        if (!take('}')) {
          open.push_back('}');
          if (!skip_member_key()) return false;
          continue;
        }
      } else if (take('[')) {
        skip_ws();
        if (!take(']')) {
          open.push_back(']');
          continue;
        }
      } else if (!read_scalar()) {
        return false;
      }
      // A value has ended: close what it ends, or go on to the next element.
      while (true) {
        if (open.empty()) return true;
        skip_ws();
        if (take(',')) {
          // After a comma inside an object, the next member's key and colon come before the value.
          if (open.back() == '}' && !skip_member_key()) return false;
          break;
        }
        if (!take(open.back())) return false;
        open.pop_back();
      }
    }
  }

  bool skip_member_key() {
    skip_ws();
    if (!read_string(nullptr)) return false;
    skip_ws();
    return take(':');
  }

  bool read_bool(bool& field) {
    if (take_word("true")) {
      field = true;
      return true;
    }
    if (take_word("false")) {
      field = false;
      return true;
    }
    return false;
  }

  bool read_int32(std::optional<int32_t>& field) {
    if (take_word("null")) {
      field.reset();
      return true;
    }
    const size_t start = pos_;
    bool whole = false;
    if (!read_number(whole) || !whole) return false;
    std::string_view digits = s_.substr(start, pos_ - start);
    const bool negative = digits.front() == '-';
    if (negative) digits.remove_prefix(1);
    // Capping the text at ten digits keeps the magnitude within int64_t before the range check
    // runs.
    if (digits.size() > 10) return false;
    int64_t magnitude = 0;
    for (const char d : digits)
      magnitude = magnitude * 10 + (d - '0');
    const int64_t value = negative ? -magnitude : magnitude;
    // Example: 2147483648 is rejected, while -2147483648 passes. Forms such as 1.0 or 1e3 have
    // already been rejected by the whole check.
    if (value < std::numeric_limits<int32_t>::min() ||
        value > std::numeric_limits<int32_t>::max()) {
      return false;
    }
    field = static_cast<int32_t>(value);
    return true;
  }

  bool read_text(std::optional<std::string>& field) {
    if (take_word("null")) {
      field.reset();
      return true;
    }
    Text text;
    // A lone surrogate names no character, so it cannot be kept as text.
    if (!read_string(&text) || text.lone_surrogate) return false;
    field = std::move(text.value);
    return true;
  }

  bool read_field(size_t index, DesktopPrefs& p) {
    switch (index) {
      case 0:
        return read_bool(p.autostart_asked);
      case 1:
        return read_bool(p.pill_visible);
      case 2:
        return read_int32(p.pill_x);
      case 3:
        return read_int32(p.pill_y);
      case 4:
        return read_bool(p.stop_reminders_enabled);
      case 5:
        return read_text(p.stop_alerts_day);
      case 6:
        return read_bool(p.stop_alerts_fired_30m);
      case 7:
        return read_bool(p.stop_alerts_fired_stop);
      default:
        return false;
    }
  }

  bool read_object(DesktopPrefs& prefs) {
    take('{');
    skip_ws();
    if (take('}')) return true;
    // A known key given twice fails the whole read, even when both values are the same.
    std::array<bool, kKeys.size()> seen{};
    while (true) {
      skip_ws();
      Text key;
      if (!read_string(&key)) return false;
      skip_ws();
      if (!take(':')) return false;
      skip_ws();
      size_t index = kKeys.size();
      // A key holding a lone surrogate is compared against nothing, so it falls through to
      // skip_value as unknown.
      for (size_t k = 0; k < kKeys.size() && !key.lone_surrogate; ++k) {
        if (key.value == kKeys[k]) index = k;
      }
      if (index == kKeys.size()) {
        if (!skip_value()) return false;
      } else {
        if (seen[index]) return false;
        seen[index] = true;
        if (!read_field(index, prefs)) return false;
      }
      skip_ws();
      if (take('}')) return true;
      if (!take(',')) return false;
    }
  }

  bool read_array(DesktopPrefs& prefs) {
    take('[');
    skip_ws();
    if (take(']')) return true;
    for (size_t index = 0;; ++index) {
      skip_ws();
      // An array fills fields by position. A shorter array leaves the remaining fields at their
      // defaults, and a ninth element fails.
      if (index >= kKeys.size() || !read_field(index, prefs)) return false;
      skip_ws();
      if (take(']')) return true;
      if (!take(',')) return false;
    }
  }

  std::string_view s_;
  size_t pos_ = 0;
};

std::string json_bool(bool v) {
  return v ? "true" : "false";
}

std::string json_int(const std::optional<int32_t>& v) {
  return v ? std::to_string(*v) : "null";
}

std::string json_text(const std::optional<std::string>& v) {
  if (!v) return "null";
  // Text that is not UTF-8 goes out with U+FFFD in its place rather than making the file
  // unreadable as a whole.
  return fw::Json(*v).dump(-1, ' ', false, fw::Json::error_handler_t::replace);
}

}  // namespace

std::optional<DesktopPrefs> parse_prefs(std::string_view text) {
  // The UTF-8 check runs first, so the reader may copy raw bytes without checking them again.
  if (!is_valid_utf8(text)) return std::nullopt;
  return PrefsReader(text).read();
}

std::string serialize_prefs(const DesktopPrefs& p) {
  const std::array<std::string, kKeys.size()> values = {json_bool(p.autostart_asked),
                                                        json_bool(p.pill_visible),
                                                        json_int(p.pill_x),
                                                        json_int(p.pill_y),
                                                        json_bool(p.stop_reminders_enabled),
                                                        json_text(p.stop_alerts_day),
                                                        json_bool(p.stop_alerts_fired_30m),
                                                        json_bool(p.stop_alerts_fired_stop)};
  // Example line: two spaces, then "pillX": 120, followed by a comma. Only the last key goes
  // without a comma.
  std::string out = "{\n";
  for (size_t k = 0; k < kKeys.size(); ++k) {
    out += "  \"";
    out += kKeys[k];
    out += "\": ";
    out += values[k];
    out += k + 1 < kKeys.size() ? ",\n" : "\n";
  }
  out += "}";
  return out;
}

}  // namespace hm
