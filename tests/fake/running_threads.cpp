/*
 * Counts running threads per name and in total under one mutex. ended wakes wait_until_none when
 * the total reaches zero. names lists what the map still holds, with a repeat count for names that
 * run more than once.
 */
#include "fake/running_threads.h"

namespace hm::fake {

void RunningThreads::started(const std::string& name) {
  std::lock_guard lock(mutex_);
  ++running_[name];
  ++count_;
}

void RunningThreads::ended(const std::string& name) {
  std::lock_guard lock(mutex_);
  // Erasing a name whose count reaches zero keeps names() from listing threads that have finished.
  if (--running_[name] == 0) running_.erase(name);
  if (--count_ == 0) none_left_.notify_all();
}

size_t RunningThreads::count() const {
  std::lock_guard lock(mutex_);
  return count_;
}

bool RunningThreads::wait_until_none(std::chrono::milliseconds limit) const {
  std::unique_lock lock(mutex_);
  return none_left_.wait_for(lock, limit, [this] { return count_ == 0; });
}

std::string RunningThreads::names() const {
  std::lock_guard lock(mutex_);
  std::string out;
  for (const auto& [name, n] : running_) {
    if (!out.empty()) out += ", ";
    out += name.empty() ? "(unnamed)" : name;
    if (n > 1) out += " x" + std::to_string(n);
  }
  return out;
}

}  // namespace hm::fake
