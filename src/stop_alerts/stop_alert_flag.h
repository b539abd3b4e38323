#pragma once

#include <optional>

namespace hm {

// Which reminder was shown last in this run: true for the stop reminder, false for the
// 30-minute one, none before the first. Managed as fw::Guarded<StopAlertFlag>.
struct StopAlertFlag {
  std::optional<bool> stop;
};

}  // namespace hm
