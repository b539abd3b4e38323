#pragma once

#include "framework/app.h"

namespace hm {

// Shows the Now pill at start when it was shown at the end of the last run. Main thread.
void restore_pill_at_startup(fw::App& app);

// Sends the current task to the pill page while the pill window exists. Any thread.
void push_presence_to_pill(fw::App& app);

// Shows or hides the Now pill (tray item "toggle-pill"). Main thread.
void toggle_pill(fw::App& app);

// Saves where the pill was dragged, before the program ends. Main thread.
void persist_pill_position(fw::App& app);

}  // namespace hm
