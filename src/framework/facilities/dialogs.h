#pragma once

#include <functional>
#include <string>

#include "framework/result.h"

namespace hm::fw {

// Native message boxes. Any thread; the answer callback runs on the dialog's own thread.
class DialogBackend {
 public:
  virtual ~DialogBackend() = default;
  virtual Result<void> ask_yes_no(const std::string& title, const std::string& message,
                                  std::function<void(bool yes)> on_answer) = 0;
};

}  // namespace hm::fw
