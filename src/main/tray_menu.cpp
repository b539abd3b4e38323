/*
 * Builds the tray's menu, tooltip and title from a presence snapshot and dispatches its clicks.
 * Each build reads the preferences and the autostart facility afresh, so the menu shows the
 * current state. refresh_tray pushes the task to the pill and then resets all three on the tray
 * with the id kTrayId. on_tray_menu_event matches item ids, which are the same strings
 * build_tray_menu assigns.
 */
#include "main/tray_menu.h"

#include "framework/plugins/autostart_plugin.h"
#include "main/capture_window.h"
#include "main/current_task.h"
#include "main/desktop_prefs.h"
#include "main/presence_text.h"
#include "pill/now_pill.h"

namespace hm {
namespace {

// The label limits handed to sanitize_label: 60 for the tooltip and 24 for the title.
constexpr size_t kTooltipLabelChars = 60;
constexpr size_t kTitleLabelChars = 24;

// Plain items are never checked; they are disabled only when asked.
fw::MenuItem plain(std::string id, std::string text, bool enabled = true) {
  return fw::MenuItem{fw::MenuItem::Kind::kNormal, std::move(id), std::move(text), enabled, false};
}

// Check items are always enabled.
fw::MenuItem check(std::string id, std::string text, bool checked) {
  return fw::MenuItem{fw::MenuItem::Kind::kCheck, std::move(id), std::move(text), true, checked};
}

}  // namespace

fw::Result<fw::Menu> build_tray_menu(fw::App& app, const Presence& snapshot) {
  auto autostart = app.state<fw::AutostartFacility>();
  // Fails when no autostart facility is registered.
  if (!autostart) return autostart.error();
  // Each switch reads the file afresh, so the menu shows what the file holds now.
  const bool pill_visible = load_prefs(app).pill_visible;
  const bool stop_reminders_enabled = load_prefs(app).stop_reminders_enabled;
  // The entry shows as off when there is no backend or the query fails.
  bool autostart_enabled = false;
  if (auto backend = (*autostart)->get()) {
    autostart_enabled = (*backend)->is_enabled().value_or(false);
  }

  fw::Menu menu;
  // The "Now" line is disabled, so it is only a display. It and "Mark done" need both an id and a
  // label.
  if (snapshot.id && snapshot.now) {
    menu.items.push_back(plain("presence-now", "Now: " + *snapshot.now, false));
    menu.items.push_back(plain("presence-done", "Mark done"));
  }
  if (snapshot.last_done) {
    menu.items.push_back(plain("presence-undo", "Undo: " + snapshot.last_done->now));
  }
  // The check mark and the wording both follow the preference.
  menu.items.push_back(
      check("toggle-pill", pill_visible ? "Hide Now pill" : "Show Now pill", pill_visible));
  menu.items.push_back(check("toggle-stop-reminders", "Stop reminders", stop_reminders_enabled));
  menu.items.push_back(plain("capture", "Quick capture  (Ctrl/Cmd+Shift+F)"));
  menu.items.push_back(plain("open", "Open Harrowmint"));
  menu.items.push_back(check("autostart", "Start at sign-in", autostart_enabled));
  menu.items.push_back(plain("quit", "Quit Harrowmint"));
  return menu;
}

// For example, a label "Write report" with a stop time that formats gives "Now: Write report ·
// stops " followed by that time.
std::string tray_tooltip_text(const std::optional<std::string>& label,
                              const std::optional<std::string>& stop_at) {
  const auto text = sanitize_label(label, kTooltipLabelChars);
  // When sanitize_label yields nothing, the stop time is ignored.
  if (!text) return "Harrowmint";
  const auto time = format_stop_time(stop_at);
  if (!time) return "Now: " + *text;
  return "Now: " + *text + " \u00B7 stops " + *time;
}

std::string tray_title_text(const std::optional<std::string>& label,
                            const std::optional<std::string>& stop_at) {
  const auto text = sanitize_label(label, kTitleLabelChars);
  // The title is empty when there is no label, so only the icon shows.
  if (!text) return "";
  const auto time = format_stop_time(stop_at);
  if (!time) return *text;
  return *text + " \u00B7 " + *time;
}

fw::Result<void> refresh_tray(fw::App& app, const Presence& snapshot) {
  // The pill is updated before the tray lookup, so it also gets the change when no tray exists.
  push_presence_to_pill(app);
  auto tray = app.tray_by_id(kTrayId);
  // When there is no tray there is nothing to refresh, and that is not an error.
  if (!tray) return fw::ok();
  fw::drop_error(tray->set_tooltip(tray_tooltip_text(snapshot.now, snapshot.stop_at)),
                 "a stale tooltip is harmless");
  fw::drop_error(tray->set_title(tray_title_text(snapshot.now, snapshot.stop_at)),
                 "a stale title is harmless");
  // When the build fails, the tooltip and title are already new while the old menu stays.
  auto menu = build_tray_menu(app, snapshot);
  if (!menu) return menu.error();
  fw::drop_error(tray->set_menu(std::move(menu).value()), "the old menu stays");
  return fw::ok();
}

// An id that matches no branch does nothing.
void on_tray_menu_event(fw::App& app, const std::string& item_id) {
  if (item_id == "open") {
    if (auto main = app.get_window("main")) {
      fw::drop_error(main->show(), "the user can choose the item again");
      fw::drop_error(main->set_focus(), "the user can choose the item again");
    }
  } else if (item_id == "quit") {
    // The pending pill position is written before exit, or that last move would be lost.
    persist_pill_position(app);
    app.exit(0);
  } else if (item_id == "capture") {
    open_capture_window(app);
  } else if (item_id == "autostart") {
    if (auto autostart = app.state<fw::AutostartFacility>()) {
      if (auto backend = (*autostart)->get()) {
        // A failed query counts as disabled, so that click enables start at sign-in.
        const bool enabled = (*backend)->is_enabled().value_or(false);
        fw::drop_error(enabled ? (*backend)->disable() : (*backend)->enable(),
                       "the rebuilt menu shows the unchanged entry");
      }
    }
    fw::drop_error(refresh_tray(app, get_presence(app)), "the old menu stays");
  } else if (item_id == "toggle-pill") {
    toggle_pill(app);
  } else if (item_id == "presence-done") {
    mark_presence_done(app);
  } else if (item_id == "presence-undo") {
    undo_presence_done(app);
  } else if (item_id == "toggle-stop-reminders") {
    // Switching off updates the preferences and refreshes here. Switching on goes to the runtime
    // as a task that refreshes the tray itself.
    if (load_prefs(app).stop_reminders_enabled) {
      update_prefs(app, prefs_change::SetStopReminders{false});
      fw::drop_error(refresh_tray(app, get_presence(app)), "the old menu stays");
    } else {
      app.runtime().spawn([app] { enable_stop_reminders(app); });
    }
  }
}

void enable_stop_reminders(fw::App app) {
  update_prefs(app, prefs_change::SetStopReminders{true});
  fw::drop_error(refresh_tray(app, get_presence(app)), "the old menu stays");
}

}  // namespace hm
