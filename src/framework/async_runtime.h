#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <stop_token>
#include <thread>

#include "framework/clock.h"

namespace hm::fw {

// Background tasks. Each spawned task runs on a worker thread of its own, so a task may block
// (sleep, wait for I/O) without holding up others. All waiting goes through the injected clock.
//
// Thread contract: spawn() may be called from any thread. sleep_for() and Interval::tick() are
// for use inside a task; they return false once the runtime is shutting down, and the task
// should then return. The destructor asks every task to stop and joins them.
class AsyncRuntime {
 public:
  explicit AsyncRuntime(Clock& clock);
  ~AsyncRuntime();
  AsyncRuntime(const AsyncRuntime&) = delete;
  AsyncRuntime& operator=(const AsyncRuntime&) = delete;

  void spawn(std::function<void()> task);

  // Sleeps the calling task. False when the runtime stops meanwhile.
  bool sleep_for(Clock::Duration d);
  bool sleep_until(Clock::Instant deadline);

  Clock& clock() const { return clock_; }

  // The stop request of the task running on the calling thread (none outside a task), for
  // blocking work that can end early.
  static std::stop_token current_stop_token();

  // Number of tasks that have not finished yet.
  size_t running_tasks() const;

  // Asks every task to stop, drops work spawned from now on, and waits up to `grace` (real
  // time) for the running tasks to return, so none is still using the application while it is
  // torn down. A task stuck past `grace` is left running.
  void stop(std::chrono::milliseconds grace);

 private:
  struct Worker {
    std::jthread thread;
    std::shared_ptr<std::atomic<bool>> done;
  };
  void prune_locked();

  Clock& clock_;
  mutable std::mutex mutex_;
  std::list<Worker> workers_;
  bool stopping_ = false;
};

// A periodic timer. The first tick completes at once; each later tick completes one period after
// the previous tick's deadline. Ticks that were missed (the task was busy, or the clock jumped)
// complete at once, one after another, until the timer has caught up.
class Interval {
 public:
  Interval(AsyncRuntime& runtime, Clock::Duration period);

  // Waits for the next tick. False when the runtime stops meanwhile.
  bool tick();

 private:
  AsyncRuntime& runtime_;
  Clock::Duration period_;
  Clock::Instant next_;
};

}  // namespace hm::fw
