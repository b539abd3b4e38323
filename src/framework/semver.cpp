/*
 * Parses, prints and orders semantic versions. `parse` splits the text into build metadata,
 * pre-release and core, validating each through the helpers here; `operator<=>` compares the
 * numbers, then the dot-separated pre-release identifiers, and never looks at the build.
 */
#include "framework/semver.h"

#include <vector>

#include "framework/ascii.h"

namespace hm::fw {
namespace {

// Always returns at least one part and keeps empty ones: "" gives {""}, "a..b" gives {"a", "",
// "b"}.
std::vector<std::string_view> split(std::string_view s, char sep) {
  std::vector<std::string_view> parts;
  size_t start = 0;
  while (true) {
    const auto pos = s.find(sep, start);
    parts.push_back(s.substr(start, pos == std::string_view::npos ? s.npos : pos - start));
    if (pos == std::string_view::npos) return parts;
    start = pos + 1;
  }
}

bool all_digits(std::string_view s) {
  if (s.empty()) return false;
  for (char c : s) {
    if (!is_ascii_digit(c)) return false;
  }
  return true;
}

// Refuses leading zeros ("01", but not "0") and any value that would pass UINT64_MAX, checked
// before each multiply.
bool parse_number(std::string_view s, uint64_t& out) {
  if (!all_digits(s) || (s.size() > 1 && s[0] == '0')) return false;
  out = 0;
  for (char c : s) {
    const uint64_t digit = static_cast<uint64_t>(c - '0');
    if (out > (UINT64_MAX - digit) / 10) return false;
    out = out * 10 + digit;
  }
  return true;
}

// Build metadata may have leading zeros; pre-release numeric identifiers may not, so "1.0.0+007"
// is accepted and "1.0.0-007" refused.
bool valid_identifiers(std::string_view s, bool numeric_no_leading_zero) {
  for (auto id : split(s, '.')) {
    if (id.empty()) return false;
    for (char c : id) {
      if (!is_ascii_alnum(c) && c != '-') return false;
    }
    if (numeric_no_leading_zero && all_digits(id) && id.size() > 1 && id[0] == '0') return false;
  }
  return true;
}

}  // namespace

Result<SemVer> SemVer::parse(std::string_view text) {
  const auto invalid =
      Error::make(errc::kInvalidArgument, "invalid semantic version \"" + std::string(text) + "\"");
  SemVer v;
  std::string_view core = text;
  // '+' is split off first so a '-' inside build metadata, as in "1.0.0+build-5", is not taken for
  // a pre-release.
  if (auto plus = core.find('+'); plus != std::string_view::npos) {
    v.build = std::string(core.substr(plus + 1));
    core = core.substr(0, plus);
    if (!valid_identifiers(v.build, false)) return invalid;
  }
  if (auto dash = core.find('-'); dash != std::string_view::npos) {
    v.pre = std::string(core.substr(dash + 1));
    core = core.substr(0, dash);
    if (!valid_identifiers(v.pre, true)) return invalid;
  }
  const auto parts = split(core, '.');
  if (parts.size() != 3 || !parse_number(parts[0], v.major) || !parse_number(parts[1], v.minor) ||
      !parse_number(parts[2], v.patch)) {
    return invalid;
  }
  return v;
}

std::string SemVer::to_string() const {
  std::string s = std::to_string(major) + "." + std::to_string(minor) + "." + std::to_string(patch);
  if (!pre.empty()) s += "-" + pre;
  if (!build.empty()) s += "+" + build;
  return s;
}

std::strong_ordering SemVer::operator<=>(const SemVer& o) const {
  if (auto c = major <=> o.major; c != 0) return c;
  if (auto c = minor <=> o.minor; c != 0) return c;
  if (auto c = patch <=> o.patch; c != 0) return c;
  // A version without a pre-release ranks above one with it: 1.0.0-rc.1 < 1.0.0.
  if (pre.empty() || o.pre.empty()) {
    if (pre.empty() && o.pre.empty()) return std::strong_ordering::equal;
    return pre.empty() ? std::strong_ordering::greater : std::strong_ordering::less;
  }
  const auto a = split(pre, '.');
  const auto b = split(o.pre, '.');
  for (size_t i = 0; i < a.size() && i < b.size(); ++i) {
    const bool an = all_digits(a[i]);
    const bool bn = all_digits(b[i]);
    if (an && bn) {
      // Digit-only identifiers without leading zeros compare by length first, then by text, so
      // "10" > "9".
      if (auto c = a[i].size() <=> b[i].size(); c != 0) return c;
      if (auto c = a[i].compare(b[i]) <=> 0; c != 0) return c;
    } else if (an != bn) {
      // A numeric identifier ranks below an alphanumeric one: "1" < "alpha".
      return an ? std::strong_ordering::less : std::strong_ordering::greater;
    } else if (auto c = a[i].compare(b[i]) <=> 0; c != 0) {
      return c;
    }
  }
  // With every shared identifier equal, the longer list wins: "alpha" < "alpha.1".
  return a.size() <=> b.size();
}

}  // namespace hm::fw
