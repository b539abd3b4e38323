// The in-memory platform's own end: the application's threads must be gone before the clock they
// sleep on, and a test that leaves one running fails instead of ending under it.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <chrono>

#include "fake/fake_platform.h"

namespace hm {
namespace {

TEST(FakePlatformEnd, AThreadLeftRunningFailsTheTestByName) {
  EXPECT_NONFATAL_FAILURE(
      {
        fake::FakePlatform platform;
        platform.teardown_grace = std::chrono::milliseconds(50);
        fw::Clock& clock = platform.clock();
        // Its handle is dropped unjoined, as the program does with its watchdog.
        auto started = platform.start_thread("stuck", 0, [&clock] {
          while (clock.sleep_for(std::chrono::hours(1))) {
          }
        });
        EXPECT_TRUE(started.ok());
        EXPECT_TRUE(platform.virtual_clock().wait_for_sleepers(1));
      },
      "threads [stuck]");
}

TEST(FakePlatformEnd, ASleeperOfItsOwnClockFailsTheTest) {
  std::thread sleeper;
  EXPECT_NONFATAL_FAILURE(
      {
        fake::FakePlatform platform;
        platform.teardown_grace = std::chrono::milliseconds(50);
        fw::Clock& clock = platform.clock();
        sleeper = std::thread([&clock] { clock.sleep_for(std::chrono::hours(1)); });
        EXPECT_TRUE(platform.virtual_clock().wait_for_sleepers(1));
      },
      "1 asleep on the virtual clock");
  sleeper.join();  // its sleep ended with the platform
}

TEST(FakePlatformEnd, AThreadThatEndsIsNoFault) {
  fake::FakePlatform platform;
  auto started = platform.start_thread("brief", 0, [] {});
  ASSERT_TRUE(started.ok());
  (*started)->join();
  EXPECT_EQ(platform.running_threads(), 0u);
}

}  // namespace
}  // namespace hm
