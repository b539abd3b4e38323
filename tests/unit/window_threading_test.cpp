#include <gtest/gtest.h>

#include <future>
#include <thread>

#include "fake/fake_platform.h"
#include "framework/app.h"

namespace hm {
namespace {

class WindowThreading : public ::testing::Test {
 protected:
  void SetUp() override {
    auto built = fw::AppBuilder().build(platform, fw::AppContext{});
    ASSERT_TRUE(built.ok());
    app.emplace(*built);
    fw::WindowConfig config;
    config.label = "main";
    config.visible = false;
    ASSERT_TRUE(app->create_window(config).ok());
  }

  // Pumps the main loop until `f` is ready.
  template <class T>
  T pump(std::future<T>& f) {
    while (f.wait_for(std::chrono::milliseconds(1)) != std::future_status::ready) {
      platform.loop.run_pending();
    }
    return f.get();
  }

  fake::FakePlatform platform;
  std::optional<fw::App> app;
};

TEST_F(WindowThreading, QueryFromAnotherThreadIsAnsweredByTheMainThread) {
  auto window = *app->get_window("main");
  auto f = std::async(std::launch::async, [&] {
    auto visible = window.is_visible();
    return visible.ok() && *visible;
  });
  // No answer while the main thread does not run its loop, and then the window's state as the
  // main thread finds it, not as it was when the query was made.
  EXPECT_EQ(f.wait_for(std::chrono::milliseconds(50)), std::future_status::timeout);
  platform.window("main")->visible = true;
  EXPECT_TRUE(pump(f));
}

TEST_F(WindowThreading, OperationFromAnotherThreadWaitsForTheMainThread) {
  auto window = *app->get_window("main");
  auto f = std::async(std::launch::async, [&] { return window.show().ok(); });
  // Nothing happens until the main thread runs its loop.
  EXPECT_EQ(f.wait_for(std::chrono::milliseconds(50)), std::future_status::timeout);
  EXPECT_FALSE(platform.window("main")->visible);
  EXPECT_TRUE(pump(f));
  EXPECT_TRUE(platform.window("main")->visible);
}

TEST_F(WindowThreading, OnTheMainThreadOperationsActAtOnce) {
  auto window = *app->get_window("main");
  ASSERT_TRUE(window.show().ok());
  EXPECT_TRUE(platform.window("main")->visible);
  EXPECT_EQ(platform.window("main")->log, (std::vector<std::string>{"show"}));
}

TEST_F(WindowThreading, QueryWhoseLoopHasEndedIsAnErrorNotAHang) {
  auto window = *app->get_window("main");
  platform.loop.shut_down();
  auto f = std::async(std::launch::async, [&] { return window.is_visible(); });
  auto result = f.get();
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error().code, fw::errc::kWindowGone);
}

TEST_F(WindowThreading, DestroyedWindowIsGoneForLookupsAndHandles) {
  auto window = *app->get_window("main");
  platform.window("main")->raise(fw::WindowEvent(fw::WindowEvent::Kind::kDestroyed));
  EXPECT_FALSE(app->get_window("main").has_value());
  auto shown = window.show();
  ASSERT_FALSE(shown.ok());
  EXPECT_EQ(shown.error().code, fw::errc::kWindowGone);
}

}  // namespace
}  // namespace hm
