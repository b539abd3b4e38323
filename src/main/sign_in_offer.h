#pragma once

#include "framework/app.h"

namespace hm {

// Offers once per installation to start the program at sign-in. Main thread.
void ask_autostart_once(fw::App& app);

}  // namespace hm
