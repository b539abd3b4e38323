#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

#include "framework/event_loop.h"

namespace hm::fake {

// An event loop on the thread that made it. Tests run it with run() (until quit) or drain it
// with run_pending().
class FakeEventLoop final : public fw::EventLoop {
 public:
  FakeEventLoop();
  ~FakeEventLoop() override;

  bool is_main_thread() const override;
  void post(std::function<void()> task) override;
  int run() override;
  void quit(int status) override;

  // Runs what is queued now (and what those tasks queue), then returns. Main thread.
  void run_pending();
  // Ends the loop for good: queued and later tasks are destroyed without running.
  void shut_down();
  // Tasks posted and not yet run. Any thread.
  size_t queued();
  bool quit_requested() const { return quit_; }
  int status() const { return status_; }

 private:
  std::thread::id main_;
  std::mutex mutex_;
  std::condition_variable cv_;
  std::deque<std::function<void()>> queue_;
  bool quit_ = false;
  bool ended_ = false;
  int status_ = 0;
};

}  // namespace hm::fake
