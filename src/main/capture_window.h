#pragma once

#include "framework/app.h"
#include "framework/facilities/global_shortcut.h"

namespace hm {

// The capture shortcut's handler: a press opens quick capture, a release does nothing. Main
// thread.
void on_capture_hotkey(fw::App& app, const fw::Shortcut& shortcut, fw::ShortcutState state);

// Grabs the selection and shows the capture window on it. Main thread; failures are dropped.
void open_capture_window(fw::App& app);

}  // namespace hm
