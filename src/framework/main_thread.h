#pragma once

#include <future>
#include <memory>
#include <type_traits>

#include "framework/event_loop.h"
#include "framework/result.h"

namespace hm::fw {

// Runs `fn` on the main thread and returns its result. On the main thread it runs at once;
// from another thread it is posted and the caller waits for the answer. The caller must hold
// no lock that the main thread might need. When the loop is gone before the task ran, the
// result is an error.
template <class F>
auto call_on_main(EventLoop& loop, F&& fn) -> std::invoke_result_t<F> {
  using R = std::invoke_result_t<F>;
  if (loop.is_main_thread()) return fn();
  auto task = std::make_shared<std::packaged_task<R()>>(std::forward<F>(fn));
  auto future = task->get_future();
  // The loop holds the only reference: a task it drops breaks the promise instead of hanging.
  loop.post([task = std::move(task)] { (*task)(); });
  try {
    return future.get();
  } catch (const std::future_error&) {
    return Error::make(errc::kWindowGone, "the event loop has ended");
  }
}

// Runs `fn` on the main thread without waiting: at once on the main thread, posted otherwise.
template <class F>
void run_on_main(EventLoop& loop, F&& fn) {
  if (loop.is_main_thread()) {
    fn();
  } else {
    loop.post(std::forward<F>(fn));
  }
}

}  // namespace hm::fw
