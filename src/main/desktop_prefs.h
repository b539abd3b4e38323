#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "framework/app.h"
#include "framework/guarded.h"
#include "framework/result.h"
#include "main/desktop_prefs_record.h"

namespace hm {

// The Now pill window's outer top-left corner, physical pixels.
struct PillPosition {
  int32_t x = 0;
  int32_t y = 0;
  bool operator==(const PillPosition&) const = default;
};

// The pill position last reported by a move and not yet written to the file. The pill window
// replaces it on every move and takes it (reads and empties it) when it saves; every
// update_prefs cycle copies it into the file without emptying it. Any thread.
inline fw::Guarded<std::optional<PillPosition>> PILL_POS;

// The six changes that update_prefs applies.
namespace prefs_change {
// "pillVisible" := false (the pill window was closed).
struct HidePillOnClose {};
// "pillVisible" := visible.
struct SetPillVisible {
  bool visible = false;
};
// "autostartAsked" := true.
struct RecordAutostartAsked {};
// "stopAlertsDay", "stopAlertsFired30m", "stopAlertsFiredStop" := the given values.
struct RecordStopAlerts {
  std::optional<std::string> day;
  bool fired_30m = false;
  bool fired_stop = false;
};
// "stopRemindersEnabled" := enabled.
struct SetStopReminders {
  bool enabled = false;
};
// "pillX", "pillY" := position, applied after the pending position's merge, so it wins.
struct WritePillPosition {
  PillPosition position;
};
}  // namespace prefs_change

using PrefsChange = std::variant<prefs_change::HidePillOnClose, prefs_change::SetPillVisible,
                                 prefs_change::RecordAutostartAsked, prefs_change::RecordStopAlerts,
                                 prefs_change::SetStopReminders, prefs_change::WritePillPosition>;

// "<app config dir>/desktop-prefs.json", resolved afresh; none when the directory is unknown.
std::optional<std::filesystem::path> prefs_path(fw::App& app);

// The file's record; the defaults when there is no path, no file, or a file that is unreadable
// or breaks any reading rule. Never fails. Any thread.
DesktopPrefs load_prefs(fw::App& app);

// Writes the record in its written form, creating the directories; the old file stays whole
// when this fails. Any thread.
fw::Result<void> save_prefs(const std::filesystem::path& path, const DesktopPrefs& prefs);

// One load-change-save cycle: the fresh record, the pending pill position merged in, the change
// applied, the file rewritten (even when unchanged). Cycles of all threads are serialised by one
// process-wide lock held only for the cycle, so none loses another's change. A write error is
// dropped (the next reader sees the old file). Returns the changed record. Any thread.
DesktopPrefs update_prefs(fw::App& app, const PrefsChange& change);

}  // namespace hm
