#include "main/page_watchdog.h"

#include <atomic>
#include <chrono>
#include <iostream>
#include <memory>
#include <stop_token>
#include <thread>

#include "framework/main_thread.h"
#include "framework/platform.h"
#include "framework/url.h"
#include "framework/weak_app.h"

namespace hm {
namespace {

using std::chrono::seconds;

constexpr seconds kPassPause{5};
constexpr seconds kSilence{20};
constexpr seconds kReloadSpacing{60};
constexpr const char* kSilentReason = "no heartbeat from the page for 20 s while visible";

// Whole seconds from `then` to `now`, rounded down; 0 when `then` lies ahead.
seconds age(fw::Clock::Instant then, fw::Clock::Instant now) {
  if (then >= now) return seconds{0};
  return std::chrono::duration_cast<seconds>(now - then);
}

// The watchdog thread's handle, kept so that the thread ends with the application (tests build
// many); the program itself never ends it.
class WatchdogThread {
 public:
  WatchdogThread(std::stop_source stop, std::unique_ptr<fw::JoinableThread> thread,
                 std::shared_ptr<std::atomic<std::thread::id>> id)
      : stop_(std::move(stop)), thread_(std::move(thread)), id_(std::move(id)) {}
  WatchdogThread(WatchdogThread&&) = default;
  ~WatchdogThread() {
    if (!thread_) return;
    stop_.request_stop();
    if (id_->load() == std::this_thread::get_id()) {
      // The thread's own pass held the application's last handle: it cannot join itself. The
      // handle is dropped unjoined, and the thread ends on its next sleep.
      thread_.reset();
      return;
    }
    thread_->join();
  }

 private:
  std::stop_source stop_;
  std::unique_ptr<fw::JoinableThread> thread_;
  std::shared_ptr<std::atomic<std::thread::id>> id_;
};

}  // namespace

void note_page_heartbeat(fw::Guarded<PageHeartbeat>& heartbeat, const fw::Clock& clock) {
  const auto now = clock.now();
  auto held = heartbeat.lock();
  if (held.poisoned()) return;
  held->last_heartbeat = now;
}

void watchdog_pass(fw::App& app) {
  // The heartbeat first: an unarmed or recently reloaded page needs no window query, so the
  // pass then never waits for the main thread.
  auto* heartbeat = app.try_state<fw::Guarded<PageHeartbeat>>();
  if (heartbeat == nullptr) return;
  {
    auto held = heartbeat->lock();
    if (held.poisoned()) return;
    const auto now = app.clock().now();
    const bool due = held->last_heartbeat && age(*held->last_heartbeat, now) >= kSilence &&
                     (!held->last_reload || age(*held->last_reload, now) >= kReloadSpacing);
    if (!due) return;
  }
  auto window = app.get_window("main");
  if (!window) return;
  // A failed query counts as hidden, or as not minimised.
  const auto visible = window->is_visible();
  if (!visible.ok() || !*visible) return;
  const auto minimized = window->is_minimized();
  if (minimized.ok() && *minimized) return;
  // The spacing is tested again, with the stamps, in one critical section.
  reload_main_window(app, *window, kSilentReason);
}

void reload_main_window(const fw::App& app, fw::Window& window, const std::string& reason) {
  if (auto* heartbeat = app.try_state<fw::Guarded<PageHeartbeat>>()) {
    auto held = heartbeat->lock();
    if (!held.poisoned()) {
      const auto now = app.clock().now();
      if (held->last_reload && age(*held->last_reload, now) < kReloadSpacing) return;
      held->last_reload = now;
      held->last_heartbeat = now;
    }
    // A poisoned lock: reload with no spacing and no stamps.
  }
  std::cerr << ("[watchdog] reloading the main window: " + reason + "\n") << std::flush;

  auto address = window.url();
  if (!address) return;  // nothing to reload to; the stamps stand
  if (!fw::parse_url(*address)) return;
  fw::run_on_main(window.core()->loop(), [window, url = *address]() mutable {
    fw::drop_error(window.navigate(url), "a failed reload waits for the next one");
  });
}

fw::Result<void> spawn_watchdog(fw::App& app) {
  const fw::WeakApp weak(app);
  fw::Clock& clock = app.clock();
  std::stop_source stop;
  auto id = std::make_shared<std::atomic<std::thread::id>>();
  auto thread = app.platform().start_thread("", fw::kDefaultStack,
                                            [weak, &clock, token = stop.get_token(), id] {
                                              id->store(std::this_thread::get_id());
                                              while (clock.sleep_for(kPassPause, token)) {
                                                auto live = weak.lock();
                                                if (!live) return;
                                                watchdog_pass(*live);
                                              }
                                            });
  if (!thread) return thread.error();
  app.manage(WatchdogThread(std::move(stop), std::move(thread).value(), std::move(id)));
  return fw::ok();
}

void install_process_failed_handler(const fw::App& app, fw::Window main_window) {
  const fw::WeakApp weak(app);
  const std::weak_ptr<fw::WindowCore> weak_window = main_window.core();
  main_window.on_web_process_failed([weak, weak_window](const fw::WebProcessFailure& failure) {
    auto live = weak.lock();
    auto core = weak_window.lock();
    if (!live || !core) return;
    fw::Window window(std::move(core));
    // Every kind of failure reloads; the engine's own code is what a bug report needs.
    reload_main_window(
        *live, window,
        "web view process failed (kind " + std::to_string(failure.engine_code) + ")");
  });
}

}  // namespace hm
