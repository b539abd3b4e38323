/*
 * Runs each background task on its own jthread and keeps the threads in a list, from which
 * finished ones are pruned on each spawn. A task learns of shutdown through a thread-local stop
 * token, which sleep_for, sleep_until and Interval hand to the clock. stop requests stop and waits
 * a bounded real time. The destructor requests stop again and joins.
 */
#include "framework/async_runtime.h"

#include <exception>

namespace hm::fw {
namespace {
// The stop token of the task that runs on this thread, if any.
thread_local std::stop_token current_stop;
}  // namespace

AsyncRuntime::AsyncRuntime(Clock& clock) : clock_(clock) {}

AsyncRuntime::~AsyncRuntime() {
  std::list<Worker> workers;
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    // With the list swapped out, the joins run without the lock, so a task still calling spawn or
    // running_tasks cannot deadlock against the destructor; spawn then sees stopping_ and returns.
    workers.swap(workers_);
  }
  for (auto& w : workers)
    w.thread.request_stop();
  for (auto& w : workers) {
    // A task may run the runtime's last reference out; never join ourselves.
    if (w.thread.get_id() == std::this_thread::get_id()) {
      w.thread.detach();
    } else if (w.thread.joinable()) {
      w.thread.join();
    }
  }
}

void AsyncRuntime::spawn(std::function<void()> task) {
  std::lock_guard lock(mutex_);
  if (stopping_) return;  // shutting down: new work is dropped, as after exit
  prune_locked();
  auto done_flag = std::make_shared<std::atomic<bool>>(false);
  Worker w;
  w.done = done_flag;
  w.thread = std::jthread([task = std::move(task), done_flag](std::stop_token st) {
    // Storing the thread's own stop token thread-locally lets code deep inside the task reach it
    // without a parameter.
    current_stop = st;
    try {
      task();
    } catch (...) {
      // Failures in background work are dropped without a message.
    }
    // Set only after the task and any exception are done, so prune_locked joins only threads that
    // are about to exit.
    done_flag->store(true);
  });
  workers_.push_back(std::move(w));
}

void AsyncRuntime::prune_locked() {
  for (auto it = workers_.begin(); it != workers_.end();) {
    if (it->done->load()) {
      it->thread.join();
      it = workers_.erase(it);
    } else {
      ++it;
    }
  }
}

void AsyncRuntime::stop(std::chrono::milliseconds grace) {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    for (auto& w : workers_)
      w.thread.request_stop();
  }
  const auto deadline = std::chrono::steady_clock::now() + grace;
  // Polls in real milliseconds, not through the injected clock, so a virtual clock does not
  // shorten the grace.
  while (running_tasks() > 0 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

size_t AsyncRuntime::running_tasks() const {
  std::lock_guard lock(mutex_);
  size_t n = 0;
  for (const auto& w : workers_) {
    if (!w.done->load()) ++n;
  }
  return n;
}

std::stop_token AsyncRuntime::current_stop_token() {
  return current_stop;
}

bool AsyncRuntime::sleep_for(Clock::Duration d) {
  return clock_.sleep_for(d, current_stop);
}

bool AsyncRuntime::sleep_until(Clock::Instant deadline) {
  return clock_.sleep_until(deadline, current_stop);
}

Interval::Interval(AsyncRuntime& runtime, Clock::Duration period)
    : runtime_(runtime), period_(period), next_(runtime.clock().now()) {}

bool Interval::tick() {
  // Example: period 1 s, made at t=0; ticks wait until 0, 1 and 2. A task busy until 3.5 then gets
  // ticks for 2 and 3 at once, and the one for 4 waits.
  const auto deadline = next_;
  next_ += period_;
  return runtime_.sleep_until(deadline);
}

}  // namespace hm::fw
