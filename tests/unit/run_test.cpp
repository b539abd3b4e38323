/*
 * Checks run_app start-up against the fake platform: the order in which facilities are registered
 * and threads started, exit status 101 with a message on standard error when the context thread or
 * the build fails, and the early exit with status 0 when another instance is already running. Each
 * test builds a fresh FakePlatform, calls start, and then reads what the fake recorded.
 */
#include "main/run.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "fake/fake_platform.h"
#include "framework/app.h"

namespace hm {
// Declared in hm, outside the anonymous namespace, so run_app is given the program's own table
// rather than a new test-local object.
extern const fw::EmbeddedAssetTable EMBEDDED_ASSETS;
namespace {

using ::testing::HasSubstr;

// Runs start-up on the in-memory backend; the loop quits at once with `quit_status` once the
// setup hook has run. Returns the exit status and what went to standard error.
std::pair<int, std::string> start(fake::FakePlatform& platform, int quit_status = 0) {
  // The quit is posted from inside a posted task, so it runs on a later turn than the first task.
  // Both lambdas capture platform and quit_status by reference, which holds only because run_app
  // runs the loop to its end before start returns.
  platform.loop.post([&] { platform.loop.post([&] { platform.loop.quit(quit_status); }); });
  ::testing::internal::CaptureStderr();
  const int status = run_app(platform, EMBEDDED_ASSETS);
  return {status, ::testing::internal::GetCapturedStderr()};
}

TEST(Run, RegistersTheFacilitiesInOrderAndRunsTheLoop) {
  fake::FakePlatform platform;
  auto [status, err] = start(platform, 7);
  EXPECT_EQ(status, 7);
  EXPECT_EQ(platform.facility_calls,
            (std::vector<std::string>{"single-instance", "autostart", "dialog", "notification",
                                      "opener", "process", "updater"}));
  EXPECT_EQ(platform.autostart_args, (std::vector<std::string>{"--autostart"}));
  // The context's thread with its large stack, then the page watchdog's unnamed one.
  EXPECT_EQ(platform.started_threads,
            (std::vector<std::pair<std::string, size_t>>{{"app-context", 8u * 1024 * 1024},
                                                         {"", fw::kDefaultStack}}));
}

// When the context's thread cannot be started, start-up stops before any facility is registered or
// anything is created, and the platform's error text is passed through to standard error.
TEST(Run, ContextThreadThatCannotStartEndsWith101) {
  fake::FakePlatform platform;
  platform.thread_error = fw::Error::make(fw::errc::kPlatform, "Resource temporarily unavailable");
  auto [status, err] = start(platform);
  EXPECT_EQ(status, 101);
  EXPECT_THAT(err, HasSubstr("unable to create thread with 8MiB stack"));
  EXPECT_THAT(err, HasSubstr("Resource temporarily unavailable"));
  EXPECT_TRUE(platform.facility_calls.empty());
  EXPECT_TRUE(platform.created.empty());
}

TEST(Run, ContextThreadThatEndsWithoutAContextEndsWith101) {
  fake::FakePlatform platform;
  // The fake reports the thread as started but never runs its body, so no context is ever handed
  // back.
  platform.skip_thread_body = true;
  auto [status, err] = start(platform);
  EXPECT_EQ(status, 101);
  EXPECT_THAT(err, HasSubstr("failed to create the generated application context"));
  EXPECT_TRUE(platform.facility_calls.empty());
}

TEST(Run, FailedBuildEndsWith101NamingTheCause) {
  struct Case {
    const char* name;
    void (*arrange)(fake::FakePlatform&);
    const char* cause;
  };
  const Case cases[] = {
      {"EventLoop",
       [](fake::FakePlatform& p) { p.init_error = fw::Error::make("platform", "no display"); },
       "no display"},
      {"Facility",
       [](fake::FakePlatform& p) {
         p.single_instance_error = fw::Error::make("platform", "bus refused");
       },
       "single-instance: bus refused"},
  };
  // A fresh platform for each row keeps one row's injected error out of the next.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fake::FakePlatform platform;
    c.arrange(platform);
    auto [status, err] = start(platform);
    EXPECT_EQ(status, 101);
    EXPECT_THAT(err, HasSubstr("error while running the Harrowmint desktop app: "));
    EXPECT_THAT(err, HasSubstr(c.cause));
    EXPECT_TRUE(platform.created.empty());
  }
}

TEST(Run, FacilitiesAfterAFailingOneAreNotSetUp) {
  fake::FakePlatform platform;
  platform.single_instance_error = fw::Error::make("platform", "bus refused");
  auto [status, err] = start(platform);
  EXPECT_EQ(status, 101);
  EXPECT_EQ(platform.facility_calls, (std::vector<std::string>{"single-instance"}));
}

// Even though the loop would quit with 7, the status is 0: the arguments and the working directory
// go to the running instance and the loop is never entered.
TEST(Run, SecondStartHandsOverAndEndsWith0BeforeAnythingElse) {
  fake::FakePlatform platform;
  platform.running_elsewhere = true;
  platform.args = {"harrowmint-desktop", "--autostart", "notes.txt"};
  auto [status, err] = start(platform, 7);
  EXPECT_EQ(status, 0) << "the event loop must not run";
  EXPECT_EQ(err, "");
  EXPECT_EQ(platform.single_instance_id, "com.harrowmint.app");
  ASSERT_TRUE(platform.handed_over.has_value());
  EXPECT_EQ(platform.handed_over->first, platform.args);
  EXPECT_EQ(platform.handed_over->second, std::filesystem::current_path().string());
  // No later facility, no window, no setup hook.
  EXPECT_EQ(platform.facility_calls, (std::vector<std::string>{"single-instance"}));
  EXPECT_TRUE(platform.created.empty());
}

TEST(Run, SingleStartWithoutAPlaceForItsChannelRunsAlone) {
  fake::FakePlatform platform;
  platform.single_instance_error = fw::unavailable("single start");
  auto [status, err] = start(platform, 7);
  EXPECT_EQ(status, 7);
  // All seven facilities from the first test were registered: an unavailable single-instance
  // channel is not fatal, unlike the bus error above.
  EXPECT_EQ(platform.facility_calls.size(), 7u);
  EXPECT_FALSE(platform.created.empty()) << "setup did not run";
}

}  // namespace
}  // namespace hm
