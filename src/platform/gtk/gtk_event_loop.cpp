/*
 * Runs the program's event loop on gtk_main: any thread may post, appending to a mutex-guarded
 * queue and adding an idle source only when none is pending, and that source drains the queue on
 * the main thread. After quit, run marks the loop ended and destroys what is still queued; later
 * posts are dropped.
 */
#include "platform/gtk/gtk_event_loop.h"

#include <gtk/gtk.h>

namespace hm::gtk {

GtkEventLoop::GtkEventLoop() : main_thread_(std::this_thread::get_id()) {}

GtkEventLoop::~GtkEventLoop() {
  // Declared before the lock, so the dropped tasks are destroyed only after the mutex is released.
  std::deque<std::function<void()>> dropped;
  std::lock_guard lock(mutex_);
  ended_ = true;
  dropped.swap(queue_);
}

bool GtkEventLoop::is_main_thread() const {
  return std::this_thread::get_id() == main_thread_;
}

void GtkEventLoop::post(std::function<void()> task) {
  {
    std::lock_guard lock(mutex_);
    if (ended_) return;  // `task` is destroyed here, after the lock, by going out of scope
    queue_.push_back(std::move(task));
    if (wakeup_pending_) return;
    wakeup_pending_ = true;
  }
  g_idle_add_full(G_PRIORITY_DEFAULT, &GtkEventLoop::dispatch, this, nullptr);
}

int GtkEventLoop::dispatch(void* self) {
  static_cast<GtkEventLoop*>(self)->drain();
  return G_SOURCE_REMOVE;
}

void GtkEventLoop::drain() {
  std::deque<std::function<void()>> batch;
  {
    std::lock_guard lock(mutex_);
    // Cleared before the swap, so a task posted while this batch runs schedules a fresh idle
    // source.
    wakeup_pending_ = false;
    batch.swap(queue_);
  }
  for (auto& task : batch) {
    if (quit_requested_) break;  // the rest is dropped with the batch
    task();
  }
}

int GtkEventLoop::run() {
  if (!quit_requested_) {
    running_ = true;
    gtk_main();
    running_ = false;
  }
  std::deque<std::function<void()>> dropped;
  {
    std::lock_guard lock(mutex_);
    ended_ = true;
    dropped.swap(queue_);
  }
  return status_;
}

void GtkEventLoop::quit(int status) {
  if (quit_requested_) return;
  quit_requested_ = true;
  status_ = status;
  if (running_) gtk_main_quit();
}

}  // namespace hm::gtk
