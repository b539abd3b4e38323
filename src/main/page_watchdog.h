#pragma once

#include "framework/app.h"
#include "framework/guarded.h"
#include "main/page_heartbeat.h"

namespace hm {

// The body of "page-alive": stamps the heartbeat unless its lock is poisoned. Main thread.
void note_page_heartbeat(fw::Guarded<PageHeartbeat>& heartbeat, const fw::Clock& clock);

// Starts the thread that reloads a silent main window. An error ends start-up.
fw::Result<void> spawn_watchdog(fw::App& app);

// Reloads the main window when a process of its web engine fails.
void install_process_failed_handler(fw::Window main_window);

}  // namespace hm
