/*
 * Parses accelerator texts into Shortcut values, formats them back, and builds the registration
 * errors shared by backends. parse_accelerator splits the text on '+'. Every part before the last
 * must be a modifier and the last must be a key, and both are matched case-insensitively.
 * is_key_name decides which keys exist. to_string writes modifiers in the fixed order Ctrl, Shift,
 * Alt, Super, so the error texts name a combination the same way whatever order it was typed in.
 */
#include "framework/facilities/global_shortcut.h"

#include "framework/ascii.h"

#include <algorithm>
#include <vector>

namespace hm::fw {
namespace {

bool is_key_name(const std::string& key) {
  // The caller passes an upper-cased token. A single character must be an ASCII letter or digit,
  // which also covers a lone "F".
  if (key.size() == 1) return is_ascii_alnum(key[0]);
  static const std::vector<std::string> kNamed = {
      "SPACE", "TAB",    "ENTER",    "ESCAPE", "BACKSPACE", "DELETE", "INSERT", "HOME",
      "END",   "PAGEUP", "PAGEDOWN", "UP",     "DOWN",      "LEFT",   "RIGHT"};
  if (std::find(kNamed.begin(), kNamed.end(), key) != kNamed.end()) return true;
  // Only "F" followed by one or two digits reaches the range check: "F0" and "F25" fail, "FX"
  // fails the digit test, and "F05" is accepted as 5.
  if (key.size() >= 2 && key.size() <= 3 && key[0] == 'F') {
    if (!std::all_of(key.begin() + 1, key.end(), is_ascii_digit)) {
      return false;
    }
    // At most two digits, so stoi cannot overflow or throw here.
    const int n = std::stoi(key.substr(1));
    return n >= 1 && n <= 24;
  }
  return false;
}

}  // namespace

std::string Shortcut::to_string() const {
  std::string s;
  if (ctrl) s += "Ctrl+";
  if (shift) s += "Shift+";
  if (alt) s += "Alt+";
  if (super) s += "Super+";
  // For example, ctrl and alt with key "F5" give "Ctrl+Alt+F5".
  return s + key;
}

Error shortcut_already_registered(const Shortcut& shortcut) {
  return Error::make(
      errc::kInvalidArgument,
      "cannot register the shortcut " + shortcut.to_string() + ": it is already registered");
}

Error shortcut_held_elsewhere(const Shortcut& shortcut) {
  return Error::make(errc::kRefused, "the shortcut " + shortcut.to_string() +
                                         " is already held by another program");
}

Error shortcut_not_registered(const Shortcut& shortcut) {
  return Error::make(errc::kNotFound,
                     "the shortcut " + shortcut.to_string() + " is not registered");
}

Result<Shortcut> parse_accelerator(std::string_view text) {
  const auto invalid = [&](const std::string& why) {
    return Error::make(errc::kInvalidArgument,
                       "invalid accelerator \"" + std::string(text) + "\": " + why);
  };
  Shortcut shortcut;
  std::vector<std::string> tokens;
  size_t start = 0;
  // The condition uses <= so a trailing '+' still yields a final empty token. "Ctrl+" gives "Ctrl"
  // and "", and an empty text gives one empty token; both end as "empty part". A '+' can therefore
  // never be the key.
  while (start <= text.size()) {
    const auto plus = text.find('+', start);
    tokens.push_back(std::string(text.substr(start, plus == text.npos ? text.npos : plus - start)));
    if (plus == text.npos) break;
    start = plus + 1;
  }
  for (size_t i = 0; i < tokens.size(); ++i) {
    // Matching uses the upper-cased copy, while error texts quote the part as it was typed.
    const std::string token = ascii_upper(tokens[i]);
    if (token.empty()) return invalid("empty part");
    const bool last = i + 1 == tokens.size();
    // A repeated modifier just sets its flag again, so "Ctrl+Control+A" parses the same as
    // "Ctrl+A".
    if (!last) {
      if (token == "COMMANDORCONTROL" || token == "CMDORCTRL" || token == "CONTROL" ||
          token == "CTRL") {
        shortcut.ctrl = true;
      } else if (token == "SHIFT") {
        shortcut.shift = true;
      } else if (token == "ALT" || token == "OPTION") {
        shortcut.alt = true;
      } else if (token == "SUPER" || token == "META" || token == "COMMAND" || token == "CMD") {
        shortcut.super = true;
      } else {
        return invalid("unknown modifier " + tokens[i]);
      }
    } else {
      if (!is_key_name(token)) return invalid("unknown key " + tokens[i]);
      // A one-character key is stored upper-cased ("a" becomes "A"). A named key keeps the
      // spelling it was typed in, so "space" is stored as "space".
      shortcut.key = token.size() == 1 ? token : tokens[i];
    }
  }
  if (shortcut.key.empty()) return invalid("no key");
  return shortcut;
}

}  // namespace hm::fw
