#pragma once

#include <optional>

#include "framework/clock.h"

namespace hm {

// When the main window's page last reported alive and when it was last reloaded, on the
// monotonic clock. Managed as fw::Guarded<PageHeartbeat>.
struct PageHeartbeat {
  std::optional<fw::Clock::Instant> last_heartbeat;
  std::optional<fw::Clock::Instant> last_reload;
  bool operator==(const PageHeartbeat&) const = default;
};

}  // namespace hm
