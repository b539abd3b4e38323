#include "main/desktop_prefs.h"

#include <mutex>

#include "framework/json_file.h"
#include "framework/platform.h"

namespace hm {
namespace {

constexpr const char* kFileName = "desktop-prefs.json";

// The file is some 250 bytes. A far larger one is not ours; past this it reads as unreadable
// (the defaults) instead of costing every tray build the time to read it.
constexpr std::uintmax_t kMaxFileBytes = 64u << 20;

// Serialises load-change-save cycles across threads so that none loses another's change.
std::mutex& cycle_lock() {
  static std::mutex lock;
  return lock;
}

template <class... F>
struct Overloaded : F... {
  using F::operator()...;
};
template <class... F>
Overloaded(F...) -> Overloaded<F...>;

void apply(DesktopPrefs& p, const PrefsChange& change) {
  std::visit(
      Overloaded{
          [&](const prefs_change::HidePillOnClose&) { p.pill_visible = false; },
          [&](const prefs_change::SetPillVisible& c) { p.pill_visible = c.visible; },
          [&](const prefs_change::RecordAutostartAsked&) { p.autostart_asked = true; },
          [&](const prefs_change::RecordStopAlerts& c) {
            p.stop_alerts_day = c.day;
            p.stop_alerts_fired_30m = c.fired_30m;
            p.stop_alerts_fired_stop = c.fired_stop;
          },
          [&](const prefs_change::SetStopReminders& c) { p.stop_reminders_enabled = c.enabled; },
          [&](const prefs_change::WritePillPosition& c) {
            p.pill_x = c.position.x;
            p.pill_y = c.position.y;
          },
      },
      change);
}

}  // namespace

std::optional<std::filesystem::path> prefs_path(fw::App& app) {
  if (app.platform().config_home().empty()) return std::nullopt;
  return app.app_config_dir() / kFileName;
}

DesktopPrefs load_prefs(fw::App& app) {
  const auto path = prefs_path(app);
  if (!path) return DesktopPrefs{};
  auto read = fw::read_json_file(*path, kMaxFileBytes, [](std::string_view text) {
    auto parsed = parse_prefs(text);
    if (!parsed) return fw::Result<DesktopPrefs>(fw::Error::make("invalid", "not a prefs file"));
    return fw::Result<DesktopPrefs>(std::move(*parsed));
  });
  // Missing, unreadable and invalid files all read as the defaults, silently.
  if (!read || !read.value()) return DesktopPrefs{};
  return std::move(*read.value());
}

fw::Result<void> save_prefs(const std::filesystem::path& path, const DesktopPrefs& prefs) {
  return fw::write_json_file(path, serialize_prefs(prefs));
}

DesktopPrefs update_prefs(fw::App& app, const PrefsChange& change) {
  // The cycle lock is held across this cycle's file access on purpose (no other work runs
  // under it); PILL_POS is only ever taken inside it, never the other way round.
  std::lock_guard cycle(cycle_lock());
  DesktopPrefs prefs = load_prefs(app);
  {
    auto pending = PILL_POS.lock();
    if (!pending.poisoned() && pending->has_value()) {
      prefs.pill_x = (*pending)->x;
      prefs.pill_y = (*pending)->y;
    }
  }
  apply(prefs, change);
  if (const auto path = prefs_path(app)) {
    fw::drop_error(save_prefs(*path, prefs),
                   "the change is lost; the next reader sees the old file");
  }
  return prefs;
}

}  // namespace hm
