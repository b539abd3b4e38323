#pragma once

#include <functional>
#include <future>
#include <memory>
#include <type_traits>

#include "framework/event_loop.h"
#include "framework/result.h"

namespace hm::fw {

// Main-thread checks at backend entry points: on in debug and sanitizer builds, compiled out
// elsewhere (HARROWMINT_THREAD_CHECKS).
inline constexpr bool kThreadChecks = HARROWMINT_THREAD_CHECKS != 0;

// Writes which entry point ran off the main thread, then aborts.
[[noreturn]] void fail_off_main_thread(const char* entry);

// Stops the program at once when `entry`, which belongs to the main thread, runs elsewhere: a
// wrong thread would otherwise show only as a rare race. In every build.
inline void check_main_thread(const EventLoop& loop, const char* entry) {
  if (!loop.is_main_thread()) fail_off_main_thread(entry);
}

// check_main_thread where the checks are on; no cost without them.
inline void expect_main_thread(const EventLoop& loop, const char* entry) {
  if constexpr (kThreadChecks) check_main_thread(loop, entry);
}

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

// A facility's callback as shell code gets it: whatever thread the backend calls it on, `fn`
// runs on the main thread through the loop, after the backend's own handling has returned (so
// the handler may run the loop's long work, quit or destroy the caller). Calls made after the
// loop has ended are dropped with it. `loop` outlives the returned function.
template <class... Args>
std::function<void(Args...)> deliver_on_main(
    EventLoop& loop, std::type_identity_t<std::function<void(Args...)>> fn) {
  auto shared = std::make_shared<const std::function<void(Args...)>>(std::move(fn));
  return [&loop, shared](Args... args) {
    loop.post([shared, ... args = std::move(args)] {
      if (*shared) (*shared)(args...);
    });
  };
}

}  // namespace hm::fw
