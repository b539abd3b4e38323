#pragma once

#include <string>

#include "framework/app.h"
#include "framework/guarded.h"
#include "main/page_heartbeat.h"

namespace hm {

// The body of "page-alive": stamps the heartbeat unless its lock is poisoned. Main thread.
void note_page_heartbeat(fw::Guarded<PageHeartbeat>& heartbeat, const fw::Clock& clock);

// Starts the thread that reloads a silent main window: a pass every 5 s for as long as the
// application lives. An error ends start-up.
fw::Result<void> spawn_watchdog(fw::App& app);

// One pass of the watchdog: reloads "main" when it is visible, not minimised and its page has
// been silent for 20 s, at most once a minute. Any thread; from another thread it waits for
// the main thread's answers to its window queries.
void watchdog_pass(fw::App& app);

// Navigates `window` to the address it shows, unless a reload happened less than 60 s ago,
// and writes one line with `reason` to standard error for each reload. Every error is dropped.
// Any thread; from another thread the navigation is posted without waiting.
void reload_main_window(const fw::App& app, fw::Window& window, const std::string& reason);

// Reloads the main window when a process of its web engine fails.
void install_process_failed_handler(const fw::App& app, fw::Window main_window);

}  // namespace hm
