#pragma once

#include "framework/app.h"

namespace hm {

// Answers the program's own page commands, which the access gate has already admitted. Returns
// false, without replying, for a name it does not know. Main thread.
bool handle_invoke(fw::App& app, const fw::InvokeRequest& request, fw::Responder& responder);

}  // namespace hm
