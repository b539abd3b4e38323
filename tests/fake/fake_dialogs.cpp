/*
 * Keeps the shared message boxes behind a mutex: asked questions in order and open callbacks in a
 * FIFO that answer() pops from the front.
 */
#include "fake/fake_dialogs.h"

#include <utility>

namespace hm::fake {

fw::Result<void> FakeDialogs::ask_yes_no(const fw::YesNoQuestion& question,
                                         std::function<void(bool)> on_answer) {
  std::lock_guard lock(mutex_);
  // A set failure is used up once, and the question is neither recorded nor opened.
  if (fail_next) return std::exchange(fail_next, std::nullopt).value();
  asked_.push_back(question);
  open_.push_back(std::move(on_answer));
  return fw::ok();
}

bool FakeDialogs::answer(bool yes) {
  std::function<void(bool)> on_answer;
  {
    std::lock_guard lock(mutex_);
    if (open_.empty()) return false;
    on_answer = std::move(open_.front());
    open_.pop_front();
  }
  // The callback runs outside the lock, so it may ask another question without deadlocking.
  on_answer(yes);
  return true;
}

std::vector<fw::YesNoQuestion> FakeDialogs::asked() const {
  std::lock_guard lock(mutex_);
  return asked_;
}

void FakeDialogs::close_all() {
  std::deque<std::function<void(bool)>> closed;
  {
    std::lock_guard lock(mutex_);
    closed.swap(open_);
  }
  // Dropped here, outside the lock: an answer may hold the application's last handle.
  closed.clear();
}

size_t FakeDialogs::open() const {
  std::lock_guard lock(mutex_);
  return open_.size();
}

}  // namespace hm::fake
