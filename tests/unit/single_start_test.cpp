#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "framework/plugins/single_instance_plugin.h"
#include "main/second_start.h"
#include "shell_harness.h"

namespace hm {
namespace {

using test::ShellHarness;

// The running instance, as start-up registers it, with its main window set up.
class SecondStart : public ::testing::Test {
 protected:
  void SetUp() override {
    ShellHarness::Options options;
    options.extra_plugins.push_back(std::make_unique<fw::SingleInstancePlugin>(
        [this](fw::App& app, std::vector<std::string> args, std::string cwd) {
          ++heard;
          focus_main_on_second_instance(app, std::move(args), std::move(cwd));
        }));
    shell.build(std::move(options));
    ASSERT_TRUE(shell.platform.second_start) << "did not become the running instance";
  }

  // A later start hands over its command line; the backend hears it on a thread of its own.
  void second_start(std::vector<std::string> args = {"harrowmint-desktop", "--autostart"}) {
    std::thread backend([&] { shell.platform.second_start(args, "/somewhere"); });
    backend.join();
  }

  ShellHarness shell;
  int heard = 0;  // second starts that reached the running instance (main thread)
};

TEST_F(SecondStart, ReachesTheMainThreadAndShowsAndFocusesAHiddenMainWindow) {
  ASSERT_TRUE(shell.setup(/*launched_by_autostart=*/true).ok());
  fake::FakeWindow* main = shell.platform.window("main");
  main->log.clear();
  second_start();
  EXPECT_TRUE(main->log.empty()) << "acted off the main thread";
  shell.platform.loop.run_pending();
  EXPECT_EQ(heard, 1);
  EXPECT_EQ(main->log, (std::vector<std::string>{"show", "focus"}));
  EXPECT_TRUE(main->visible);
}

TEST_F(SecondStart, LeavesAMinimizedMainWindowMinimized) {
  ASSERT_TRUE(shell.setup().ok());
  shell.platform.loop.run_pending();  // set-up's turn ends: the main window is shown
  fake::FakeWindow* main = shell.platform.window("main");
  main->minimized = true;
  main->log.clear();
  second_start({"harrowmint-desktop", "anything", ""});
  shell.platform.loop.run_pending();
  EXPECT_EQ(main->log, (std::vector<std::string>{"show"})) << "focus would restore it";
  EXPECT_TRUE(main->minimized);
}

TEST_F(SecondStart, GoesOnPastAFailedShowAndDoesNothingWithoutAMainWindow) {
  second_start();
  shell.platform.loop.run_pending();  // no main window yet: nothing to do

  ASSERT_TRUE(shell.setup(true).ok());
  fake::FakeWindow* main = shell.platform.window("main");
  main->log.clear();
  main->fail_next = fw::Error::make(fw::errc::kPlatform, "refused");
  second_start();
  shell.platform.loop.run_pending();
  // Still hidden, so the focus request has nothing to act on.
  EXPECT_EQ(main->log, (std::vector<std::string>{"show (failed)"}));
  EXPECT_FALSE(main->visible);
}

TEST_F(SecondStart, ArrivingAfterTheApplicationIsGoneDoesNothing) {
  auto call = shell.platform.second_start;
  const std::weak_ptr<fw::AppCore> core = shell.app->core();
  shell.app.reset();
  ASSERT_TRUE(core.expired()) << "the channel for later starts keeps the application alive";
  std::thread backend([&] { call({"harrowmint-desktop"}, "/"); });
  backend.join();
  shell.platform.loop.run_pending();
  EXPECT_EQ(heard, 0) << "a later start reached an application that is gone";
}

}  // namespace
}  // namespace hm
