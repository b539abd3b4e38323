#pragma once

#include <atomic>
#include <cstdint>

#include "framework/app.h"

namespace hm {

inline constexpr const char* kPillLabel = "now-pill";

// Pill moves seen in this run; a delayed save acts only when no move came after its own.
extern std::atomic<uint64_t> PILL_MOVE_SEQ;

// The pill window, built hidden and placed on first use; later calls return it unchanged.
// Main thread.
fw::Result<fw::Window> ensure_pill_window(fw::App& app);

// Shows the Now pill at start when it was shown at the end of the last run. Main thread.
void restore_pill_at_startup(fw::App& app);

// Sends the current task to the pill page while the pill window exists. Any thread.
void push_presence_to_pill(fw::App& app);

// Shows or hides the Now pill (tray item "toggle-pill"). Main thread.
void toggle_pill(fw::App& app);

// Writes the pending pill position, if any. Any thread; it reads and writes the preferences file.
void persist_pill_position(fw::App& app);

// Writes the position of move `n` 500 ms later, unless another move came meanwhile. Detached.
void save_pill_position_later(fw::App& app, uint64_t n);

// The pill window's event handler. Main thread.
void on_pill_window_event(fw::App& app, fw::Window& pill, fw::WindowEvent& event);

}  // namespace hm
