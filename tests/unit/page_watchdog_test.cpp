#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <stdexcept>
#include <thread>

#include "framework/guarded.h"
#include "framework/platform.h"
#include "main/page_heartbeat.h"
#include "main/page_watchdog.h"
#include "shell_harness.h"

namespace hm {
namespace {

using namespace std::chrono_literals;
using test::ShellHarness;
using ::testing::ElementsAre;
using Failure = fw::WebProcessFailure::Kind;

const std::string kPage = test::web_page("/today");
const std::string kSilentLine =
    "[watchdog] reloading the main window: no heartbeat from the page for 20 s while visible\n";

// The main window and the heartbeat, without the rest of setup (and so without its threads).
class Watchdog : public ::testing::Test {
 protected:
  void SetUp() override {
    shell.build();
    app().manage(fw::Guarded<PageHeartbeat>());
    main = shell.open_window("main", kPage);
    main->current_url = kPage;
  }
  fw::App& app() { return *shell.app; }
  fake::VirtualClock& clock() { return shell.platform.virtual_clock(); }
  fw::Guarded<PageHeartbeat>& heartbeat() { return *app().try_state<fw::Guarded<PageHeartbeat>>(); }
  void beat() { ASSERT_TRUE(shell.call("main", kPage, "page-alive").ok); }
  size_t reloads() const {
    size_t n = 0;
    for (const auto& entry : main->log)
      n += entry == "navigate " + kPage ? 1 : 0;
    return n;
  }
  // One pass on the test's thread; returns what it wrote to standard error.
  std::string pass() {
    ::testing::internal::CaptureStderr();
    watchdog_pass(app());
    return ::testing::internal::GetCapturedStderr();
  }

  ShellHarness shell;
  fake::FakeWindow* main = nullptr;
};

struct PassCase {
  const char* name;
  bool beat;
  std::chrono::milliseconds silence;  // from the beat (or the start) to the pass
  bool visible;
  bool minimized;
  std::optional<std::chrono::seconds> reloaded_before_pass;
  bool reloads;
};
void PrintTo(const PassCase& c, std::ostream* os) {
  *os << c.name;
}

class WatchdogPass : public Watchdog, public ::testing::WithParamInterface<PassCase> {};

TEST_P(WatchdogPass, ReloadsOnlyASilentVisiblePageOnceAMinute) {
  const PassCase& c = GetParam();
  if (c.beat) beat();
  if (c.reloaded_before_pass) {
    const auto at = clock().now() + c.silence - *c.reloaded_before_pass;
    heartbeat().lock()->last_reload = at;
  }
  main->visible = c.visible;
  main->minimized = c.minimized;
  clock().advance(c.silence);
  const auto before = heartbeat().copy();

  const std::string err = pass();

  EXPECT_EQ(reloads(), c.reloads ? 1u : 0u);
  EXPECT_EQ(err, c.reloads ? kSilentLine : "");
  const auto after = heartbeat().copy();
  if (c.reloads) {
    EXPECT_EQ(after->last_reload, clock().now());
    EXPECT_EQ(after->last_heartbeat, clock().now());
  } else {
    EXPECT_EQ(after, before);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Table, WatchdogPass,
    ::testing::Values(PassCase{"NeverBeatenStaysUnarmed", false, 600s, true, false, {}, false},
                      PassCase{"Silent19_9sCountsAs19", true, 19900ms, true, false, {}, false},
                      PassCase{"Silent20sReloads", true, 20s, true, false, {}, true},
                      PassCase{"HiddenIsLeftAlone", true, 300s, false, false, {}, false},
                      PassCase{"MinimizedIsLeftAlone", true, 300s, true, true, {}, false},
                      PassCase{"ReloadedUnderAMinuteAgo", true, 25s, true, false, 59s, false},
                      PassCase{"ReloadedAMinuteAgo", true, 25s, true, false, 60s, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Watchdog, PoisonedHeartbeatStopsThePassesButNotAFailureReload) {
  beat();
  try {
    auto held = heartbeat().lock();
    throw std::runtime_error("a holder failed");
  } catch (const std::runtime_error&) {
  }
  clock().advance(30s);
  EXPECT_EQ(pass(), "");
  EXPECT_EQ(reloads(), 0u);

  // The failure handler reloads with no spacing: twice in a row.
  install_process_failed_handler(app(), *app().get_window("main"));
  ::testing::internal::CaptureStderr();
  main->fail_web_process({Failure::kTerminatedByProgram, 2});
  main->fail_web_process({Failure::kTerminatedByProgram, 2});
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(reloads(), 2u);
  const std::string line =
      "[watchdog] reloading the main window: web view process failed (kind 2)\n";
  EXPECT_EQ(err, line + line);
}

TEST_F(Watchdog, WebProcessFailuresReloadUnderTheSameSpacingAndArmTheWatchdog) {
  install_process_failed_handler(app(), *app().get_window("main"));

  ::testing::internal::CaptureStderr();
  main->fail_web_process({Failure::kExceededMemoryLimit, 1});  // before any heartbeat
  clock().advance(30s);
  main->fail_web_process({Failure::kCrashed, 0});  // 30 s later: refused
  std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(err, "[watchdog] reloading the main window: web view process failed (kind 1)\n");
  EXPECT_EQ(reloads(), 1u);

  // The reload stamped the heartbeat, so the silent page is reloaded once the minute is over.
  clock().advance(29s);
  EXPECT_EQ(pass(), "");
  clock().advance(1s);
  EXPECT_EQ(pass(), kSilentLine);
  EXPECT_EQ(reloads(), 2u);

  // A failure 10 s after the watchdog's reload is ignored.
  clock().advance(10s);
  ::testing::internal::CaptureStderr();
  main->fail_web_process({Failure::kUnknown, 3});
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(reloads(), 2u);
}

TEST_F(Watchdog, AnAddressThatDoesNotParseIsStampedButNotNavigated) {
  beat();
  main->current_url = "not an address";
  clock().advance(20s);
  EXPECT_EQ(pass(), kSilentLine);
  EXPECT_TRUE(main->log.empty());
  EXPECT_EQ(heartbeat().copy()->last_reload, clock().now());
}

// The thread: a pass every 5 s on the virtual clock, each window query answered by this thread.
TEST_F(Watchdog, ThreadReloadsASilentPage20sAfterItsLastBeatThenEvery60s) {
  ASSERT_TRUE(spawn_watchdog(app()).ok());
  EXPECT_EQ(shell.platform.last_thread_name, "");
  EXPECT_EQ(shell.platform.last_stack_bytes, fw::kDefaultStack);
  ASSERT_TRUE(clock().wait_for_sleepers(1));
  beat();

  ::testing::internal::CaptureStderr();
  std::vector<int> reload_passes;
  for (int second = 5; second <= 85; second += 5) {
    const size_t before = reloads();
    const size_t woken = clock().wakeups();
    clock().advance(5s);
    // A due pass waits on its window queries until this thread answers them.
    const auto give_up = std::chrono::steady_clock::now() + 5s;
    while ((clock().wakeups() == woken || clock().sleepers() != 1) &&
           std::chrono::steady_clock::now() < give_up) {
      shell.platform.loop.run_pending();
      std::this_thread::yield();
    }
    shell.platform.loop.run_pending();  // the navigation is posted without waiting
    if (reloads() > before) reload_passes.push_back(second);
  }
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_THAT(reload_passes, ElementsAre(20, 80));
  EXPECT_EQ(err, kSilentLine + kSilentLine);
}

// The test lets go of the application while a pass waits on it, so the pass ends it on the
// watchdog's own thread: that thread cannot join itself, drops its handle and runs out.
TEST_F(Watchdog, APassThatHoldsTheLastHandleEndsItsOwnThread) {
  ASSERT_TRUE(spawn_watchdog(app()).ok());
  ASSERT_TRUE(clock().wait_for_sleepers(1));
  beat();
  clock().advance(20s);
  const auto give_up = std::chrono::steady_clock::now() + 5s;
  while (shell.platform.loop.queued() == 0 && std::chrono::steady_clock::now() < give_up)
    std::this_thread::yield();
  ASSERT_GT(shell.platform.loop.queued(), 0u) << "the pass never asked about the window";

  const std::weak_ptr<fw::AppCore> core = app().core();
  main = nullptr;
  shell.app.reset();
  ASSERT_FALSE(core.expired()) << "the pass should hold the application";
  ::testing::internal::CaptureStderr();
  while ((!core.expired() || shell.platform.running_threads() > 0) &&
         std::chrono::steady_clock::now() < give_up + 5s) {
    shell.platform.loop.run_pending();
    std::this_thread::yield();
  }
  (void)::testing::internal::GetCapturedStderr();
  EXPECT_TRUE(core.expired());
  EXPECT_EQ(shell.platform.running_threads(), 0u);
}

TEST_F(Watchdog, AThreadThatCannotStartIsAnError) {
  shell.platform.thread_error = fw::Error::make(fw::errc::kPlatform, "no more threads");
  auto spawned = spawn_watchdog(app());
  ASSERT_FALSE(spawned.ok());
  EXPECT_EQ(spawned.error().message, "no more threads");
}

}  // namespace
}  // namespace hm
