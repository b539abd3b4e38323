#pragma once

#include <optional>

#include "framework/app.h"
#include "framework/geometry.h"
#include "framework/window_config.h"
#include "framework/window_event.h"

namespace hm {

// The main window's first-run inner size, in logical pixels, from the primary monitor's work
// area: work area / scale - (24, 56), kept within 600 x 480 and 1280 x 800, not rounded.
// 1280 x 800 when the query failed, there is no primary monitor, or its scale is unusable.
fw::LogicalSize first_run_inner_size(const fw::Result<std::optional<fw::Monitor>>& primary);

// The main window's settings: "index.html", "Harrowmint", centred, hidden for a start at
// sign-in.
fw::WindowConfig main_window_config(fw::LogicalSize inner_size, bool launched_by_autostart);

// The main window's event handler. A close request hides the window; the first focus gain
// after the page reported a task makes the sign-in offer, once per run. Main thread.
void on_main_window_event(fw::Window& window, fw::App& app, fw::WindowEvent& event);

}  // namespace hm
