/*
 * Runs posted tasks in FIFO order under a mutex and condition variable. run() blocks until quit(),
 * while run_pending() drains without waiting.
 */
#include "fake/fake_event_loop.h"

namespace hm::fake {

FakeEventLoop::FakeEventLoop() : main_(std::this_thread::get_id()) {}
FakeEventLoop::~FakeEventLoop() {
  shut_down();
}

bool FakeEventLoop::is_main_thread() const {
  return std::this_thread::get_id() == main_;
}

void FakeEventLoop::post(std::function<void()> task) {
  std::unique_lock lock(mutex_);
  // After shut_down() the task is dropped without running when this function returns.
  if (ended_) {
    lock.unlock();
    return;  // destroyed unrun
  }
  queue_.push_back(std::move(task));
  cv_.notify_all();
}

int FakeEventLoop::run() {
  while (true) {
    std::function<void()> task;
    {
      std::unique_lock lock(mutex_);
      cv_.wait(lock, [&] { return quit_ || !queue_.empty(); });
      // Quit is checked before the queue, so tasks still queued at quit stay unrun, and run()
      // after a quit returns at once.
      if (quit_) break;
      task = std::move(queue_.front());
      queue_.pop_front();
    }
    task();
  }
  return status_;
}

void FakeEventLoop::quit(int status) {
  std::lock_guard lock(mutex_);
  // Only the first quit sets the status, so quit(1) followed by quit(2) leaves 1.
  if (quit_) return;
  quit_ = true;
  status_ = status;
  cv_.notify_all();
}

void FakeEventLoop::run_pending() {
  while (true) {
    std::function<void()> task;
    {
      std::lock_guard lock(mutex_);
      if (queue_.empty()) return;
      task = std::move(queue_.front());
      queue_.pop_front();
    }
    task();
  }
}

size_t FakeEventLoop::queued() {
  std::lock_guard lock(mutex_);
  return queue_.size();
}

void FakeEventLoop::shut_down() {
  // Declared before the lock, so the dropped tasks are destroyed after the mutex is released.
  std::deque<std::function<void()>> dropped;
  std::lock_guard lock(mutex_);
  ended_ = true;
  dropped.swap(queue_);
}

}  // namespace hm::fake
