#pragma once

#include "framework/app.h"

namespace hm {

// The update check after start, run as a detached task on the async runtime.
void check_for_update_at_start(fw::App app);

}  // namespace hm
