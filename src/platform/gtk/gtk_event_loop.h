#pragma once

#include <deque>
#include <functional>
#include <mutex>
#include <thread>

#include "framework/event_loop.h"

namespace hm::gtk {

// The GTK main loop as the program's event loop. Posted tasks wait in a queue of our own,
// drained by one idle source, so that tasks still queued when the loop ends are destroyed
// (a waiting caller then gets an error) instead of lingering in GLib's context.
class GtkEventLoop final : public fw::EventLoop {
 public:
  GtkEventLoop();
  ~GtkEventLoop() override;

  bool is_main_thread() const override;
  void post(std::function<void()> task) override;
  int run() override;
  void quit(int status) override;

 private:
  static int dispatch(void* self);  // GSourceFunc
  void drain();

  const std::thread::id main_thread_;
  std::mutex mutex_;  // guards the queue and the flags; never held while a task runs
  std::deque<std::function<void()>> queue_;
  bool wakeup_pending_ = false;
  bool ended_ = false;
  int status_ = 0;
  bool running_ = false;
  bool quit_requested_ = false;
};

}  // namespace hm::gtk
