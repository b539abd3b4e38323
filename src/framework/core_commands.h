#pragma once

#include <optional>
#include <string>

#include "framework/app.h"

namespace hm::fw {

// The framework's own page commands that the page-side API needs: event listen, unlisten and
// emit, and window dragging. Main thread. Returns nothing when `group` is not a framework
// group, else whether the command was handled.
std::optional<bool> handle_core_command(App& app, const InvokeRequest& request,
                                        const std::string& group, const std::string& command,
                                        Responder& responder);

// Event names: non-empty, of ASCII letters, digits, "-", "/", ":" and "_".
bool is_valid_event_name(const std::string& name);

}  // namespace hm::fw
