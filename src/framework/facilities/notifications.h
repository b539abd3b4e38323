#pragma once

#include <functional>
#include <string>

#include "framework/result.h"

namespace hm::fw {

// Desktop notifications. show() may be called from any thread. An activation is reported once,
// with its action id ("tap" for a click on the body), on any thread; the framework carries it to
// the main thread, where the program's listeners run. A dismissal reports nothing.
class NotificationBackend {
 public:
  virtual ~NotificationBackend() = default;
  virtual Result<void> show(const std::string& title, const std::string& body,
                            std::function<void(const std::string& action_id)> on_activated) = 0;
};

}  // namespace hm::fw
