#pragma once

#include <functional>
#include <string>

#include "framework/result.h"

namespace hm::fw {

// Desktop notifications. Any thread; activations are reported on the facility's own thread
// with the action id.
class NotificationBackend {
 public:
  virtual ~NotificationBackend() = default;
  virtual Result<void> show(const std::string& title, const std::string& body,
                            std::function<void(const std::string& action_id)> on_activated) = 0;
};

}  // namespace hm::fw
