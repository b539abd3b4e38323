#pragma once

#include <optional>
#include <string>

#include "framework/app.h"
#include "main/presence.h"

namespace hm {

inline constexpr const char* kTrayId = "main-tray";

// The tray menu for a snapshot of the current task, or the framework's error.
fw::Result<fw::Menu> build_tray_menu(fw::App& app, const Presence& snapshot);

// "Harrowmint", "Now: <label>" or "Now: <label> · stops <time>".
std::string tray_tooltip_text(const std::optional<std::string>& label,
                              const std::optional<std::string>& stop_at);
// "", "<label>" or "<label> · <time>", the label cut to 24 characters.
std::string tray_title_text(const std::optional<std::string>& label,
                            const std::optional<std::string>& stop_at);

// Pushes the task to the pill, then sets the tray's tooltip, title and menu from the snapshot.
// Returns the menu build's error. Any thread.
fw::Result<void> refresh_tray(fw::App& app, const Presence& snapshot);

// The tray's menu handler. Main thread; every error is dropped.
void on_tray_menu_event(fw::App& app, const std::string& item_id);

// Switches the stop reminders on and refreshes the tray. A one-shot task on the async runtime
// (switching on may start work that must not hold up the main thread).
void enable_stop_reminders(fw::App app);

}  // namespace hm
