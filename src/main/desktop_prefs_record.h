#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace hm {

// The user's lasting choices and the stop reminders' bookkeeping, kept only in the file
// "desktop-prefs.json" in the application-configuration directory. Nothing is cached: every
// reader loads the file afresh. Fields in the file's key order.
struct DesktopPrefs {
  bool autostart_asked = false;                // "autostartAsked"
  bool pill_visible = false;                   // "pillVisible"
  std::optional<int32_t> pill_x;               // "pillX", physical pixels
  std::optional<int32_t> pill_y;               // "pillY"
  bool stop_reminders_enabled = false;         // "stopRemindersEnabled"
  std::optional<std::string> stop_alerts_day;  // "stopAlertsDay", "%Y-%m-%d"
  bool stop_alerts_fired_30m = false;          // "stopAlertsFired30m"
  bool stop_alerts_fired_stop = false;         // "stopAlertsFiredStop"
  bool operator==(const DesktopPrefs&) const = default;
};

// The record in the file's text, or none when the text breaks a reading rule: not UTF-8, not
// one JSON value (objects keyed by the eight names, or an array of at most eight fields), a
// known key twice, a value of the wrong type or range, or anything but white space after it.
std::optional<DesktopPrefs> parse_prefs(std::string_view text);

// The written form: "{", a line per key in order indented by two spaces, "}", line feeds only,
// none after the closing brace.
std::string serialize_prefs(const DesktopPrefs& prefs);

}  // namespace hm
