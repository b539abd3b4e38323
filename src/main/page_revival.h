#pragma once

#include "framework/window.h"

namespace hm {

// Loads `window`'s page again when the web process behind it fails, so a window left blank by
// the failure works again, shown or hidden. Quiet: only the main window's reload is logged. A
// page that fails its process again before it commits is not reloaded a second time. Main
// thread.
void revive_page_after_process_failure(fw::Window window);

}  // namespace hm
