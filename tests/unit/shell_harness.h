#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "config/build_config.h"
#include "config/generated_context.h"
#include "fake/fake_platform.h"
#include "framework/app.h"
#include "framework/plugins/autostart_plugin.h"
#include "framework/plugins/notification_plugin.h"
#include "main/commands.h"
#include "main/setup.h"

namespace hm {
extern const fw::EmbeddedAssetTable EMBEDDED_ASSETS;

namespace test {

inline const std::string kLocalPage = "harrowmint://localhost/index.html";
inline const std::string kPillPage = "harrowmint://localhost/pill.html";
inline std::string web_page(const std::string& path = "/today") {
  return build::kWebOrigin + path;
}

// What setup leaves running on the virtual clock, asleep between passes: the watchdog thread
// and the reminder loop (a task of the runtime).
inline constexpr size_t kBackgroundSleepers = 2;
inline constexpr size_t kBackgroundTasks = 1;

// The shell on the in-memory backend: the program's context, the facilities that setup relies
// on, and handle_invoke behind the real access gate. Setup is run by the test.
struct ShellOptions {
  bool notifications = true;  // register the notification facility
  std::function<void(fw::AppContext&)> adjust_context;
  std::vector<std::unique_ptr<fw::Plugin>> extra_plugins;
  bool setup_hook = false;  // install setup_app as the framework's setup hook, as start-up does
};

class ShellHarness {
 public:
  using Options = ShellOptions;

  // Background threads (the watchdog, the reminder loop) may be waiting for the main thread:
  // answer them until the test holds the application's last handle, so it ends here.
  ~ShellHarness() {
    if (!app.has_value()) return;
    const std::weak_ptr<fw::AppCore> core = app->core();
    // A question still open ends with the program; its answer holds a handle.
    platform.dialogs.close_all();
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::milliseconds(500);
    while (core.use_count() > 1 && std::chrono::steady_clock::now() < give_up) {
      platform.loop.run_pending();
      std::this_thread::yield();
    }
    app.reset();
  }

  void build(Options options = {}) {
    auto made = generated_context(EMBEDDED_ASSETS);
    ASSERT_TRUE(made.ok()) << made.error().message;
    fw::AppContext context = std::move(made).value();
    if (options.adjust_context) options.adjust_context(context);
    fw::AppBuilder builder;
    builder.plugin(std::make_unique<fw::AutostartPlugin>(std::vector<std::string>{"--autostart"}));
    if (options.notifications) builder.plugin(std::make_unique<fw::NotificationPlugin>());
    for (auto& plugin : options.extra_plugins)
      builder.plugin(std::move(plugin));
    builder.invoke_handler(handle_invoke);
    if (options.setup_hook) builder.setup([](fw::App& a) { return setup_app(a, false); });
    auto built = builder.build(platform, std::move(context));
    ASSERT_TRUE(built.ok()) << built.error().message;
    app.emplace(*built);
  }

  fw::Result<void> setup(bool launched_by_autostart = false) {
    return setup_app(*app, launched_by_autostart);
  }

  // Builds and sets up; the test fails when either fails. Returns once the background loops
  // sleep, so tests count their own sleepers on top of them, and once the loop's next turn has
  // shown the windows built visible; the windows' logs start after that.
  void start() {
    build();
    auto done = setup();
    ASSERT_TRUE(done.ok()) << done.error().message;
    platform.loop.run_pending();
    for (const std::string& label : platform.created) {
      if (fake::FakeWindow* window = platform.window(label)) window->log.clear();
    }
    settle_update_check();
  }

  // Set-up's update check waits 10 s and then ends at once, as this harness registers no update
  // facility. Running it out leaves only the background loops, so a test counts the tasks and
  // sleepers it starts itself on top of them.
  void settle_update_check() {
    auto& clock = platform.virtual_clock();
    ASSERT_TRUE(clock.wait_for_sleepers(kBackgroundSleepers + 1));
    // The watchdog wakes too; once advance returns it has left its sleep, so the count below
    // reaches the background loops only when it sleeps again.
    clock.advance(std::chrono::seconds(10));
    const auto settled = [&] {
      return app->runtime().running_tasks() == kBackgroundTasks &&
             clock.sleepers() == kBackgroundSleepers;
    };
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!settled() && std::chrono::steady_clock::now() < give_up) {
      platform.loop.run_pending();
      std::this_thread::yield();
    }
    ASSERT_EQ(app->runtime().running_tasks(), kBackgroundTasks);
    ASSERT_EQ(clock.sleepers(), kBackgroundSleepers);
  }

  // A window built the way a later piece would build it (for commands that need one), once the
  // loop's next turn has shown it; its log starts after that.
  fake::FakeWindow* open_window(const std::string& label, const std::string& page,
                                bool visible = true) {
    fw::WindowConfig config;
    config.label = label;
    config.url = fw::WebviewUrl::external(page);
    config.visible = visible;
    EXPECT_TRUE(app->create_window(config).ok());
    platform.loop.run_pending();
    fake::FakeWindow* window = platform.window(label);
    if (window != nullptr) window->log.clear();
    return window;
  }

  // A page of `label` showing `page` calls `command`.
  fw::Reply call(const std::string& label, const std::string& page, const std::string& command,
                 fw::Json args = fw::Json::object()) {
    fake::FakeWindow* window = platform.window(label);
    EXPECT_NE(window, nullptr) << label;
    if (window == nullptr) return fw::Reply::failure("no window " + label);
    auto reply = window->call(page, command, std::move(args));
    EXPECT_TRUE(reply.has_value()) << command << " got no reply";
    return reply.value_or(fw::Reply::failure("no reply"));
  }

  fake::FakePlatform platform;
  std::optional<fw::App> app;
};

}  // namespace test
}  // namespace hm
