#pragma once

#include "framework/result.h"

namespace hm::fw {

// The user's start-at-sign-in entry. Any thread.
class AutostartBackend {
 public:
  virtual ~AutostartBackend() = default;
  virtual Result<void> enable() = 0;
  virtual Result<void> disable() = 0;
  virtual Result<bool> is_enabled() = 0;
};

}  // namespace hm::fw
