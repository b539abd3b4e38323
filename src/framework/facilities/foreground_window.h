#pragma once

#include <string>

#include "framework/result.h"

namespace hm::fw {

struct ForegroundWindowInfo {
  std::string title;
  std::string app_name;
};

// The window in front of the user. Main thread only.
class ForegroundWindowBackend {
 public:
  virtual ~ForegroundWindowBackend() = default;
  virtual Result<ForegroundWindowInfo> describe() = 0;
  // True when typed keys now go to a window of this program; false when they go elsewhere or
  // that cannot be told.
  virtual bool keyboard_focus_is_ours() = 0;
};

}  // namespace hm::fw
