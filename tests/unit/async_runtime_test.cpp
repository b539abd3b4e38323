/*
 * Tests the task runtime on a virtual clock. A sleep ends only when virtual time reaches its
 * deadline. An interval ticks at once, then once per period, and catches up missed ticks.
 * Destroying the runtime ends sleeping tasks with false. A throwing task is dropped while other
 * tasks still run. The clock is advanced only after wait_for_sleepers shows that the task is
 * blocked, so an advance never lands before the sleep has begun.
 */
#include "framework/async_runtime.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <vector>

#include "fake/virtual_clock.h"

namespace hm {
namespace {

using namespace std::chrono_literals;

// Waits in real time for a condition that another thread makes true.
template <class F>
bool eventually(F&& f) {
  // A five-second real-time bound, so a wake-up that never comes fails the test instead of hanging
  // it.
  const auto deadline = std::chrono::steady_clock::now() + 5s;
  while (!f()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::yield();
  }
  return true;
}

TEST(AsyncRuntime, SleepEndsOnlyWhenVirtualTimeReachesTheDeadline) {
  fake::VirtualClock clock;
  fw::AsyncRuntime runtime(clock);
  std::atomic<bool> woke{false};
  runtime.spawn([&] {
    EXPECT_TRUE(runtime.sleep_for(10s));
    woke = true;
  });
  ASSERT_TRUE(clock.wait_for_sleepers(1));
  clock.advance(9999ms);
  // One millisecond short of the 10 s deadline, the task must still be asleep.
  EXPECT_TRUE(clock.wait_for_sleepers(1));
  EXPECT_FALSE(woke.load());
  clock.advance(1ms);
  EXPECT_TRUE(eventually([&] { return woke.load(); }));
}

TEST(AsyncRuntime, IntervalTicksAtOnceThenEveryPeriodAndCatchesUpMissedTicks) {
  fake::VirtualClock clock;
  fw::AsyncRuntime runtime(clock);
  std::mutex m;
  std::vector<fw::Clock::Instant> ticks;
  const auto start = clock.now();
  runtime.spawn([&] {
    fw::Interval interval(runtime, 30s);
    while (interval.tick()) {
      std::lock_guard lock(m);
      ticks.push_back(clock.now());
    }
  });
  auto count = [&] {
    std::lock_guard lock(m);
    return ticks.size();
  };
  ASSERT_TRUE(eventually([&] { return count() == 1; }));  // first tick at once
  ASSERT_TRUE(clock.wait_for_sleepers(1));
  clock.advance(30s);
  ASSERT_TRUE(eventually([&] { return count() == 2; }));
  ASSERT_TRUE(clock.wait_for_sleepers(1));
  // Three periods pass in one jump: the missed ticks complete at once, one after another.
  clock.advance(95s);
  // From start+30s, 95 s more reaches start+125s, past the ticks due at 60, 90 and 120 s; all
  // three run at once, and each records now(), which is start+125s.
  ASSERT_TRUE(eventually([&] { return count() == 5; }));
  // Waiting until the task sleeps again before the last count shows that no extra tick follows the
  // catch-up.
  ASSERT_TRUE(clock.wait_for_sleepers(1));
  EXPECT_EQ(count(), 5u);
  std::lock_guard lock(m);
  EXPECT_EQ(ticks[0], start);
  EXPECT_EQ(ticks[1], start + 30s);
  for (size_t i = 2; i < 5; ++i)
    EXPECT_EQ(ticks[i], start + 125s) << "tick " << i;
}

TEST(AsyncRuntime, DestructionStopsSleepingTasks) {
  fake::VirtualClock clock;
  std::atomic<int> result{-1};
  {
    fw::AsyncRuntime runtime(clock);
    runtime.spawn([&] { result = runtime.sleep_for(1h) ? 1 : 0; });
    ASSERT_TRUE(clock.wait_for_sleepers(1));
  }
  // Reading 0 right after the scope relies on the runtime's destructor having ended the task, with
  // sleep_for returning false instead of waiting out the hour.
  EXPECT_EQ(result.load(), 0);
}

TEST(AsyncRuntime, FailingTaskIsDroppedAndOthersRun) {
  fake::VirtualClock clock;
  fw::AsyncRuntime runtime(clock);
  std::atomic<bool> ran{false};
  runtime.spawn([] { throw std::runtime_error("background failure"); });
  runtime.spawn([&] { ran = true; });
  // running_tasks() falling to 0 shows that the throwing task was removed, not left counted as
  // running.
  EXPECT_TRUE(eventually([&] { return ran.load() && runtime.running_tasks() == 0; }));
}

}  // namespace
}  // namespace hm
