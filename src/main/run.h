#pragma once

#include <functional>

#include "framework/asset_provider.h"
#include "framework/platform.h"

namespace hm {

inline constexpr size_t kContextThreadStack = 8 * 1024 * 1024;
inline constexpr int kFatalStatus = 101;
// A second start that handed its command line to the running instance.
inline constexpr int kHandedOverStatus = 0;

// Start-up on a given backend: the "--autostart" scan, the facilities in order, the setup hook
// and the command handler, the context thread, the build and the event loop. Returns the exit
// status; `finish`, when given, is called with it as soon as the event loop has ended.
int run_app(fw::Platform& platform, fw::EmbeddedAssetTable assets,
            const std::function<void(int)>& finish = {});

// The program's main routine. Never returns: the process ends with the status asked for.
[[noreturn]] void run();

}  // namespace hm
