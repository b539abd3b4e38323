#pragma once

#include <cstddef>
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

// What one page may make the program keep for it: the set of names it listens to lives as long
// as its document, and pages of the web origin may not stop listening, so both are bounded.
inline constexpr std::size_t kMaxEventNameBytes = 128;
inline constexpr std::size_t kMaxListenedEvents = 256;

// Event names: 1 to `kMaxEventNameBytes` ASCII letters, digits, "-", "/", ":" and "_".
bool is_valid_event_name(const std::string& name);

}  // namespace hm::fw
