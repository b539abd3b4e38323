/*
 * Shows that tray, global shortcut and notification callbacks reach the program on the main thread
 * only through the event loop. It also shows that main-thread checks stop the program when a
 * facility is used from another thread. CallbackThread builds an App on the in-memory platform
 * with one tray item, one shortcut and one shown notification, each wired to note, which records
 * the calling thread. Each row fires one report from a backend thread; the test then drains the
 * loop and expects exactly one note on the test's thread. The death tests run each offending call
 * in a spawned thread and match the message naming the entry point.
 */
#include "framework/main_thread.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "fake/fake_platform.h"
#include "framework/app.h"
#include "framework/plugins/global_shortcut_plugin.h"
#include "framework/plugins/notification_plugin.h"

namespace hm {
namespace {

// ---- Facility callbacks reach the program on the main thread ----

class CallbackThread : public ::testing::Test {
 protected:
  void SetUp() override {
    // Must equal the shortcut the ShortcutPress row presses, or no callback fires.
    const fw::Shortcut shortcut{true, true, false, false, "F"};
    auto built = fw::AppBuilder()
                     .plugin(std::make_unique<fw::NotificationPlugin>())
                     .plugin(std::make_unique<fw::GlobalShortcutPlugin>(
                         std::vector<fw::Shortcut>{shortcut},
                         [this](fw::App&, const fw::Shortcut&, fw::ShortcutState) { note(); }))
                     .build(platform, fw::AppContext{});
    ASSERT_TRUE(built.ok()) << built.error().text();
    // std::optional lets the fixture hold an App that exists only once the build succeeds.
    app.emplace(*built);
    fw::TrayConfig tray;
    tray.id = "tray";
    tray.menu.items = {{fw::MenuItem::Kind::kNormal, "item", "Item", true, false}};
    ASSERT_TRUE(app->build_tray(tray, [this](fw::App&, const std::string&) { note(); }).ok());
    auto notifications = app->state<fw::NotificationFacility>();
    ASSERT_TRUE(notifications.ok());
    (*notifications)->add_activation_listener([this](const std::string&) { note(); });
    // Shows the notification that the NotificationActivation row later activates.
    ASSERT_TRUE((*notifications)->show("title", "body").ok());
  }
  // heard_on is written only from the thread that runs the loop, which is the property under test.
  void note() { heard_on.push_back(std::this_thread::get_id()); }

  fake::FakePlatform platform;
  std::optional<fw::App> app;
  std::vector<std::thread::id> heard_on;
};

struct ReportCase {
  const char* name;
  std::function<void(fake::FakePlatform&)> report;  // what the backend does on its own thread
};

class CallbackThreadRows : public CallbackThread,
                           public ::testing::WithParamInterface<ReportCase> {};

TEST_P(CallbackThreadRows, ReportFromAnotherThreadRunsOnTheMainThreadThroughTheLoop) {
  // Joining first ensures the report has finished; anything it ran directly would already be in
  // heard_on.
  std::thread backend([this] { GetParam().report(platform); });
  backend.join();
  EXPECT_TRUE(heard_on.empty());  // nothing ran on the backend's thread
  // Running the pending tasks is what delivers the callback, exactly once and on this thread.
  platform.loop.run_pending();
  EXPECT_EQ(heard_on, std::vector<std::thread::id>{std::this_thread::get_id()});
}

INSTANTIATE_TEST_SUITE_P(
    Table, CallbackThreadRows,
    ::testing::Values(
        ReportCase{"TrayMenuItem", [](fake::FakePlatform& p) { p.tray("tray")->choose("item"); }},
        ReportCase{"ShortcutPress",
                   [](fake::FakePlatform& p) {
                     p.shortcuts.press(fw::Shortcut{true, true, false, false, "F"});
                   }},
        ReportCase{"NotificationActivation",
                   [](fake::FakePlatform& p) { p.notifications.activate(0, "tap"); }}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- The main-thread check ----

// The check itself runs in every build; where the checks are compiled out, expect_main_thread
// is only shown to cost nothing.
TEST(ExpectMainThread, PassesOnTheMainThread) {
  fake::FakeEventLoop loop;
  fw::check_main_thread(loop, "Test::entry");  // returns; a wrong answer would stop the program
  fw::expect_main_thread(loop, "Test::entry");
}

TEST(ExpectMainThreadDeathTest, TheCheckStopsTheProgramOffTheMainThreadInEveryBuild) {
  // The threadsafe style re-executes the test binary for the death statement instead of forking
  // the running process, which matters once threads exist.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  fake::FakeEventLoop loop;
  EXPECT_DEATH(
      {
        std::thread other([&] { fw::check_main_thread(loop, "Test::entry"); });
        other.join();
      },
      "Test::entry called off the main thread");
}

TEST(ExpectMainThreadDeathTest, StopsTheProgramOffTheMainThreadWhenChecksAreOn) {
  // With checks compiled out, expect_main_thread does nothing, so there is no death to observe.
  if (!fw::kThreadChecks) GTEST_SKIP() << "main-thread checks are compiled out of this build";
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  fake::FakeEventLoop loop;
  EXPECT_DEATH(
      {
        std::thread other([&] { fw::expect_main_thread(loop, "Test::entry"); });
        other.join();
      },
      "Test::entry called off the main thread");
}

// Every main-thread facility the program gets from a platform, the in-memory one included, stops
// the program when called from another thread.
struct OffMainCall {
  const char* name;
  const char* entry;
  void (*call)(fake::FakePlatform&);
};
// Lets gtest print a row by its name instead of its raw bytes, which include a function pointer.
void PrintTo(const OffMainCall& c, std::ostream* os) {
  *os << c.name;
}

// create_tray needs a host; this one ignores menu choices.
class NoTray final : public fw::TrayHost {
 public:
  void on_menu_item(const std::string&) override {}
};

class FacilityOffMainThreadDeathTest : public ::testing::TestWithParam<OffMainCall> {};

TEST_P(FacilityOffMainThreadDeathTest, StopsTheProgramWhenChecksAreOn) {
  if (!fw::kThreadChecks) GTEST_SKIP() << "main-thread checks are compiled out of this build";
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The platform is built inside the death statement, so it exists only in the process that is
  // expected to die.
  EXPECT_DEATH(
      {
        fake::FakePlatform platform;
        std::thread other([&] { GetParam().call(platform); });
        other.join();
      },
      std::string(GetParam().entry) + " called off the main thread");
}

// Each entry column must match the name the facility puts in its message, as in
// "ClipboardBackend::read_text called off the main thread".
INSTANTIATE_TEST_SUITE_P(
    Table, FacilityOffMainThreadDeathTest,
    ::testing::Values(
        OffMainCall{"Clipboard", "ClipboardBackend::read_text",
                    [](fake::FakePlatform& p) { (void)p.create_clipboard().value()->read_text(); }},
        OffMainCall{"KeySimulator", "KeySimulatorBackend::press",
                    [](fake::FakePlatform& p) {
                      (void)p.create_key_simulator().value()->press(fw::SimKey::kShift);
                    }},
        OffMainCall{
            "ForegroundWindow", "ForegroundWindowBackend::describe",
            [](fake::FakePlatform& p) { (void)p.create_foreground_window().value()->describe(); }},
        OffMainCall{"GlobalShortcuts", "GlobalShortcutBackend::register_shortcut",
                    [](fake::FakePlatform& p) {
                      (void)p.create_global_shortcuts().value()->register_shortcut(
                          fw::Shortcut{true, true, false, false, "F"}, [](fw::ShortcutState) {});
                    }},
        OffMainCall{"Tray", "TrayBackend::set_tooltip",
                    [](fake::FakePlatform& p) {
                      // The host lives only for this call, since the tray is used at once inside
                      // the lambda.
                      NoTray host;
                      fw::TrayConfig config;
                      config.id = "tray";
                      (void)p.create_tray(config, host).value()->set_tooltip("off");
                    }},
        OffMainCall{"Dialogs", "DialogBackend::ask_yes_no",
                    [](fake::FakePlatform& p) {
                      (void)p.create_dialogs().value()->ask_yes_no({"t", "m"}, [](bool) {});
                    }}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace hm
