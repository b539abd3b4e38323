#pragma once

#include <string>

#include "framework/result.h"

namespace hm::fw {

struct ForegroundWindowInfo {
  std::string title;
  std::string app_name;
};

// The window in front of the user. Main thread only.
class ForegroundWindow {
 public:
  virtual ~ForegroundWindow() = default;
  virtual Result<ForegroundWindowInfo> describe() = 0;
};

}  // namespace hm::fw
