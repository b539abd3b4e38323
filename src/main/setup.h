#pragma once

#include "framework/app.h"

namespace hm {

// The one-time setup hook: the shared states, the main window and the wiring of the shell, in
// a fixed order. Main thread. An error ends the program with status 101.
fw::Result<void> setup_app(fw::App& app, bool launched_by_autostart);

}  // namespace hm
