#pragma once

#include <string>

#include "framework/app.h"
#include "framework/facilities/global_shortcut.h"
#include "framework/window.h"
#include "main/capture_address.h"
#include "main/capture_result.h"

namespace hm {

// The capture shortcut's handler: a press opens quick capture, a release does nothing. Main
// thread.
void on_capture_hotkey(fw::App& app, const fw::Shortcut& shortcut, fw::ShortcutState state);

// Grabs the selection and shows the capture window on it; a capture window already on screen is
// only focused. Main thread; failures are dropped.
void open_capture_window(fw::App& app);

// Sets the capture window's zoom back to 100 % after 350 ms and again 1,200 ms later: the page
// may restore a zoom of its own while it loads. Runs on the async runtime.
void reset_capture_zoom(fw::AsyncRuntime& runtime, fw::Window window);

}  // namespace hm
