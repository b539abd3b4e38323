#pragma once

#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <vector>

#include "framework/facilities/dialogs.h"

namespace hm::fake {

// The system's message boxes: keeps every question asked and lets a test answer the oldest
// open one. Shared by every handle made from one platform. Any thread.
class FakeDialogs {
 public:
  fw::Result<void> ask_yes_no(const fw::YesNoQuestion& question,
                              std::function<void(bool)> on_answer);
  // Answers the oldest open question, as the user would; false when none is open.
  bool answer(bool yes);
  std::vector<fw::YesNoQuestion> asked() const;
  size_t open() const;
  // Takes every open question away unanswered, as the desktop does when the program ends; their
  // answers, and the handles they hold, are dropped.
  void close_all();

  std::optional<fw::Error> fail_next;  // the next question cannot be shown

 private:
  mutable std::mutex mutex_;
  std::vector<fw::YesNoQuestion> asked_;
  std::deque<std::function<void(bool)>> open_;
};

// One handle on the shared message boxes.
class FakeDialogBackend final : public fw::DialogBackend {
 public:
  explicit FakeDialogBackend(FakeDialogs& dialogs) : dialogs_(dialogs) {}
  fw::Result<void> ask_yes_no(const fw::YesNoQuestion& question,
                              std::function<void(bool)> on_answer) override {
    return dialogs_.ask_yes_no(question, std::move(on_answer));
  }

 private:
  FakeDialogs& dialogs_;
};

}  // namespace hm::fake
