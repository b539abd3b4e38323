#pragma once

#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <string>

namespace hm::fake {

// The threads a fake platform started whose body has not returned, by name. Any thread.
class RunningThreads {
 public:
  void started(const std::string& name);
  void ended(const std::string& name);
  size_t count() const;
  // Blocks until no thread runs, at most `limit`; true when none runs.
  bool wait_until_none(std::chrono::milliseconds limit) const;
  // "name, name" of the threads still running; an unnamed thread shows as "(unnamed)".
  std::string names() const;

 private:
  mutable std::mutex mutex_;
  mutable std::condition_variable none_left_;
  std::map<std::string, size_t> running_;
  size_t count_ = 0;
};

}  // namespace hm::fake
