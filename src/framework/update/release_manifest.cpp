/*
 * Reads a release feed's JSON answer into a Release. parse_release_manifest takes the version
 * (spelled "version" or "name"), the optional notes and publication date, and one installer
 * address and signature chosen by the platform keys from update_platform_keys. The date is checked
 * by is_rfc3339_date_time, which builds on digits and days_in_month. Rejected content becomes an
 * invalid-argument error through invalid, except a missing platform, which is not-found.
 */
#include "framework/update/release_manifest.h"

#include "framework/json.h"
#include "framework/url.h"

namespace hm::fw {
namespace {

Error invalid(std::string what) {
  return Error::make(errc::kInvalidArgument, "invalid release manifest: " + std::move(what));
}

// Reads exactly `n` decimal digits starting at `at` into `out`. It is false when they run past the
// end or one is not a digit, and `out` then holds a partial value. Example: "2026" at 0 with n 4
// gives 2026.
bool digits(std::string_view s, size_t at, size_t n, int& out) {
  if (at + n > s.size()) return false;
  out = 0;
  for (size_t i = at; i < at + n; ++i) {
    if (s[i] < '0' || s[i] > '9') return false;
    out = out * 10 + (s[i] - '0');
  }
  return true;
}

int days_in_month(int year, int month) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // Gregorian rule: 2000 is a leap year and 1900 is not. The caller must keep `month` in 1..12,
  // since it indexes the table.
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return month == 2 && leap ? 29 : kDays[month - 1];
}

// An optional text field: absent or null is none, anything but a string is invalid.
Result<std::optional<std::string>> optional_text(const Json& object, const char* key) {
  auto it = object.find(key);
  if (it == object.end() || it->is_null()) return std::optional<std::string>{};
  if (!it->is_string()) return invalid(std::string("\"") + key + "\" is not a text");
  return std::optional<std::string>(it->get<std::string>());
}

// The address and signature of one entry, when it has both as texts.
std::optional<std::pair<std::string, std::string>> entry_of(const Json& entry) {
  if (!entry.is_object()) return std::nullopt;
  auto url = entry.find("url");
  auto sig = entry.find("signature");
  if (url == entry.end() || sig == entry.end() || !url->is_string() || !sig->is_string()) {
    return std::nullopt;
  }
  return std::make_pair(url->get<std::string>(), sig->get<std::string>());
}

}  // namespace

std::vector<std::string> update_platform_keys(const UpdateTarget& target) {
  const std::string base = target.os + "-" + target.arch;
  return {base + "-" + target.installer_kind, base};
}

Result<SemVer> parse_feed_version(std::string_view text) {
  while (!text.empty() && text.front() == 'v')
    text.remove_prefix(1);
  return SemVer::parse(text);
}

bool is_rfc3339_date_time(std::string_view s) {
  int year, month, day, hour, minute, second;
  // The first digits call checks bounds itself; after the length test every fixed index up to 18
  // is in range.
  if (!digits(s, 0, 4, year) || s.size() < 19 || s[4] != '-' || !digits(s, 5, 2, month) ||
      s[7] != '-' || !digits(s, 8, 2, day) || (s[10] != 'T' && s[10] != 't') ||
      !digits(s, 11, 2, hour) || s[13] != ':' || !digits(s, 14, 2, minute) || s[16] != ':' ||
      !digits(s, 17, 2, second)) {
    return false;
  }
  // Month is tested before days_in_month is called, so the table is never indexed out of range. A
  // second of 60 allows a leap second.
  if (month < 1 || month > 12 || day < 1 || day > days_in_month(year, month) || hour > 23 ||
      minute > 59 || second > 60) {
    return false;
  }
  size_t at = 19;
  // A fraction is optional, but a written dot needs at least one digit: ".5" passes and "." alone
  // fails.
  if (at < s.size() && s[at] == '.') {
    const size_t first = ++at;
    while (at < s.size() && s[at] >= '0' && s[at] <= '9')
      ++at;
    if (at == first) return false;
  }
  const std::string_view offset = s.substr(at);
  if (offset == "Z" || offset == "z") return true;
  int off_hour, off_minute;
  // Otherwise the rest must be exactly "+HH:MM" or "-HH:MM"; an empty rest, as in
  // "2026-12-13T22:50:12", fails.
  return offset.size() == 6 && (offset[0] == '+' || offset[0] == '-') &&
         digits(offset, 1, 2, off_hour) && offset[3] == ':' && digits(offset, 4, 2, off_minute) &&
         off_hour <= 23 && off_minute <= 59;
}

Result<Release> parse_release_manifest(std::string_view body,
                                       const std::vector<std::string>& platform_keys) {
  // Parsing without exceptions yields a discarded value on malformed text, so bad JSON becomes an
  // error here rather than a throw.
  const Json doc = Json::parse(body, nullptr, /*allow_exceptions=*/false);
  if (doc.is_discarded() || !doc.is_object()) return invalid("not a JSON object");

  // "name" is another spelling of "version"; both at once is a duplicate.
  const auto version_it = doc.find("version");
  const auto name_it = doc.find("name");
  if (version_it != doc.end() && name_it != doc.end())
    return invalid("both \"version\" and \"name\"");
  const auto text_it = version_it != doc.end() ? version_it : name_it;
  if (text_it == doc.end() || !text_it->is_string()) return invalid("no \"version\" text");
  auto version = parse_feed_version(text_it->get<std::string>());
  if (!version) return invalid(version.error().message);

  Release release;
  release.version = std::move(version).value();
  auto notes = optional_text(doc, "notes");
  if (!notes) return notes.error();
  release.notes = std::move(notes).value();
  auto date = optional_text(doc, "pub_date");
  if (!date) return date.error();
  if (*date && !is_rfc3339_date_time(**date)) return invalid("\"pub_date\" is not RFC 3339");
  release.pub_date = std::move(date).value();

  std::optional<std::pair<std::string, std::string>> chosen;
  if (auto platforms = doc.find("platforms"); platforms != doc.end()) {
    if (!platforms->is_object()) return invalid("\"platforms\" is not an object");
    // Keys are tried in the caller's order. A key whose entry lacks a text url or signature is
    // skipped rather than failing, so the next, less specific key gets its turn, e.g.
    // "linux-x86_64-deb" and then "linux-x86_64".
    for (const auto& key : platform_keys) {
      auto entry = platforms->find(key);
      if (entry == platforms->end()) continue;
      if ((chosen = entry_of(*entry))) break;
    }
    if (!chosen) return Error::make(errc::kNotFound, "no release for this platform");
  } else {
    chosen = entry_of(doc);
    if (!chosen) return invalid("no \"platforms\" and no top-level \"url\" and \"signature\"");
  }
  const auto url = parse_url(chosen->first);
  // The scheme is not restricted here; only a parse failure or an empty host, as in "mailto:x", is
  // rejected.
  if (!url || url->host.empty()) return invalid("\"url\" is not an absolute address");
  release.url = std::move(chosen->first);
  release.signature = std::move(chosen->second);
  return release;
}

}  // namespace hm::fw
