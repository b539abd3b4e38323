#pragma once

#include "framework/app.h"

namespace hm {

// The one-time setup hook: states, the main window and the wiring of the shell.
fw::Result<void> setup_app(fw::App& app, bool launched_by_autostart);

}  // namespace hm
