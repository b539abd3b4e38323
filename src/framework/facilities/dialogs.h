#pragma once

#include <functional>
#include <string>

#include "framework/result.h"

namespace hm::fw {

enum class MessageKind { kInfo, kWarning, kError };

// A question with Yes and No buttons and no owner window.
struct YesNoQuestion {
  std::string title;
  std::string message;
  MessageKind kind = MessageKind::kInfo;
};

// Native message boxes. Main thread only; the framework's ask_yes_no carries calls there.
class DialogBackend {
 public:
  virtual ~DialogBackend() = default;
  // Shows `question` without blocking the event loop and returns at once. Once the user has
  // answered, `on_answer` gets true for Yes and false for No, the Escape key or the close
  // button; it is called exactly once, on any thread (the framework hands the answer to a
  // worker of its own). An error means nothing is shown and `on_answer` is never called.
  virtual Result<void> ask_yes_no(const YesNoQuestion& question,
                                  std::function<void(bool yes)> on_answer) = 0;
};

}  // namespace hm::fw
