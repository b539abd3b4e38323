#pragma once

#include "framework/app.h"

namespace hm {

// Answers the program's own page commands. Returns false for a name it does not know.
bool handle_invoke(fw::App& app, const fw::InvokeRequest& request, fw::Responder& responder);

}  // namespace hm
