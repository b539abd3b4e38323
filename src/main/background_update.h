#pragma once

#include "framework/async_runtime.h"
#include "framework/weak_app.h"

namespace hm {

// The update check after start, run as a detached task on the async runtime: 10 s after
// set-up it asks the feed for a newer release, downloads, verifies and installs it. Every
// failure ends the attempt without a word. It holds the application weakly, so a quit during
// the wait or a transfer ends the task instead of being held up by it.
void check_for_update_at_start(fw::AsyncRuntime& runtime, fw::WeakApp app);

}  // namespace hm
