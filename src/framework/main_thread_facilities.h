#pragma once

#include <memory>

#include "framework/event_loop.h"
#include "framework/facilities/clipboard.h"
#include "framework/facilities/dialogs.h"
#include "framework/facilities/foreground_window.h"
#include "framework/facilities/global_shortcut.h"
#include "framework/facilities/key_simulator.h"
#include "framework/facilities/tray.h"

namespace hm::fw {

// A backend's facility as the program gets it: each call first checks that it runs on the main
// thread (expect_main_thread), whichever backend made it. `loop` outlives the result.
std::unique_ptr<ClipboardBackend> on_main_only(EventLoop& loop,
                                               std::unique_ptr<ClipboardBackend> backend);
std::unique_ptr<DialogBackend> on_main_only(EventLoop& loop,
                                            std::unique_ptr<DialogBackend> backend);
std::unique_ptr<ForegroundWindowBackend> on_main_only(
    EventLoop& loop, std::unique_ptr<ForegroundWindowBackend> backend);
std::unique_ptr<GlobalShortcutBackend> on_main_only(EventLoop& loop,
                                                    std::unique_ptr<GlobalShortcutBackend> backend);
std::unique_ptr<KeySimulatorBackend> on_main_only(EventLoop& loop,
                                                  std::unique_ptr<KeySimulatorBackend> backend);
std::unique_ptr<TrayBackend> on_main_only(EventLoop& loop, std::unique_ptr<TrayBackend> backend);

}  // namespace hm::fw
