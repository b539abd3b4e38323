#pragma once

#include "framework/app.h"

namespace hm {

// The marker that keeps the offer from coming back when the preferences file is lost.
inline constexpr const char* kAutostartMarker = "autostart-asked";

// Offers once per installation to start the program at sign-in: not when the preference
// "autostartAsked" is set, nor when anything exists at the marker's path (then only the
// preference is set). Otherwise writes the marker and the preference, then asks without
// waiting for the answer. Main thread; every failure ends it silently.
void ask_autostart_once(fw::App& app);

// The answer to the offer. Yes enables start at sign-in and refreshes the tray so that its item
// shows it; no does nothing. Any thread; every error is dropped.
void on_autostart_answer(fw::App& app, bool yes);

}  // namespace hm
