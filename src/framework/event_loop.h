#pragma once

#include <functional>

namespace hm::fw {

// The main thread's event loop, provided by the backend. Every platform object lives on the
// main thread; other threads reach it only through post().
class EventLoop {
 public:
  virtual ~EventLoop() = default;

  // True on the thread that runs (or will run) the loop. Any thread.
  virtual bool is_main_thread() const = 0;
  // Queues `task` to run on the main thread, in posting order. Any thread. Tasks posted after
  // the loop has ended are destroyed without running.
  virtual void post(std::function<void()> task) = 0;
  // Runs the loop until quit(); returns the status given to quit(). Main thread.
  virtual int run() = 0;
  // Ends run() with `status` once the current task returns. Main thread.
  virtual void quit(int status) = 0;
};

}  // namespace hm::fw
