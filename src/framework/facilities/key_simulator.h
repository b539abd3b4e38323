#pragma once

#include "framework/result.h"

namespace hm::fw {

enum class SimKey { kControl, kShift, kAlt, kC };

// Synthetic keyboard input. Main thread only. Releases every key it still holds when destroyed.
class KeySimulatorBackend {
 public:
  virtual ~KeySimulatorBackend() = default;
  virtual Result<void> press(SimKey key) = 0;
  virtual Result<void> release(SimKey key) = 0;
  Result<void> click(SimKey key) {
    if (auto r = press(key); !r) return r;
    return release(key);
  }
};

}  // namespace hm::fw
