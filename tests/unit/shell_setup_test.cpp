/*
 * Tests what setup builds and wires, and how the program then reacts. Most tests run the harness's
 * `start`, which builds the app, runs setup and waits for the background loops. The failure tests
 * instead call `build` and `setup` separately so they can arrange a platform fault first. Setup's
 * steps are observed through probes and fake platform logs, in setup order. Further tables cover
 * the first-run window size, tray texts and menu, failed page loads, and a second start.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "framework/app_core.h"
#include "framework/guarded.h"
#include "framework/plugins/global_shortcut_plugin.h"
#include "main/last_capture.h"
#include "main/main_window.h"
#include "main/page_heartbeat.h"
#include "main/pending_capture.h"
#include "main/presence.h"
#include "main/second_start.h"
#include "main/session_flags.h"
#include "main/shared_clipboard.h"
#include "main/tray_menu.h"
#include "shell_harness.h"
#include "stop_alerts/stop_alert_flag.h"

namespace hm {
namespace {

using test::ShellHarness;
using ::testing::HasSubstr;

// The capture shortcut that setup registers; the fake shortcut log records it as "Ctrl+Shift+F".
const fw::Shortcut kCaptureShortcut{true, true, false, false, "F"};

// Menu item ids in order, for whole-menu comparisons.
std::vector<std::string> item_ids(const fw::Menu& menu) {
  std::vector<std::string> ids;
  for (const auto& item : menu.items)
    ids.push_back(item.id);
  return ids;
}

// A focus event for gaining (`true`) or losing (`false`) focus.
fw::WindowEvent focus_event(bool gained) {
  fw::WindowEvent event(fw::WindowEvent::Kind::kFocused);
  event.focused = gained;
  return event;
}

// ---- The first-run size ----

struct SizeCase {
  const char* name;
  // The primary-monitor query result: a failure, no monitor, or a monitor.
  fw::Result<std::optional<fw::Monitor>> primary;
  fw::LogicalSize expected;
};
void PrintTo(const SizeCase& c, std::ostream* os) {
  *os << c.name;
}

// Wraps the fake monitor so each table row can pass it straight as `primary`.
std::optional<fw::Monitor> monitor(uint32_t w, uint32_t h, double scale) {
  return fake::make_monitor(w, h, scale);
}

class FirstRunSize : public ::testing::TestWithParam<SizeCase> {};

TEST_P(FirstRunSize, FollowsTheWorkAreaWithinTheBounds) {
  const auto size = first_run_inner_size(GetParam().primary);
  EXPECT_DOUBLE_EQ(size.width, GetParam().expected.width);
  EXPECT_DOUBLE_EQ(size.height, GetParam().expected.height);
}

// Infinite and NaN scales must fall back like zero or negative ones.
const double kInf = std::numeric_limits<double>::infinity();
const double kNaN = std::numeric_limits<double>::quiet_NaN();

// In logical pixels (physical size divided by scale), width is the width minus 24, capped at 1280,
// and height is the height minus 56, kept within 480 and 800. For example, 1366x728 at 1.25 gives
// 1092.8 − 24 = 1068.8 by 582.4 − 56 = 526.4. At scale 2, 1280x720 gives 640 − 24 = 616 wide and
// 360 − 56 = 304, which is raised to 480. A missing monitor, a failed query or an unusable scale
// gives 1280x800.
INSTANTIATE_TEST_SUITE_P(
    Table, FirstRunSize,
    ::testing::Values(
        SizeCase{"Laptop", monitor(1366, 728, 1.0), {1280, 672}},
        SizeCase{"LaptopAt125", monitor(1366, 728, 1.25), {1068.8, 526.4}},
        SizeCase{"FullHdAt150", monitor(1920, 1032, 1.5), {1256, 632}},
        SizeCase{"HeightRaisedToMinimum", monitor(1280, 720, 2.0), {616, 480}},
        SizeCase{"CappedAtUpperBounds", monitor(1920, 1040, 1.0), {1280, 800}},
        SizeCase{"NoPrimaryMonitor", std::optional<fw::Monitor>(), {1280, 800}},
        SizeCase{"ScaleZero", monitor(1366, 728, 0.0), {1280, 800}},
        SizeCase{"ScaleNegative", monitor(1366, 728, -1.0), {1280, 800}},
        SizeCase{"ScaleInfinite", monitor(1366, 728, kInf), {1280, 800}},
        SizeCase{"ScaleNaN", monitor(1366, 728, kNaN), {1280, 800}},
        SizeCase{"QueryFailed", fw::Error::make(fw::errc::kPlatform, "no display"), {1280, 800}}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- Setup ----

TEST(ShellSetup, BuildsTheMainWindowFromTheMonitorAndTheSettings) {
  ShellHarness shell;
  // Sets the monitor before `start`, because setup reads it when it sizes the main window.
  shell.platform.monitors = {fake::make_monitor(1366, 728, 1.25)};
  shell.start();
  fake::FakeWindow* main = shell.platform.window("main");
  ASSERT_NE(main, nullptr);
  fw::WindowConfig expected;
  expected.label = "main";
  expected.url = fw::WebviewUrl::app("index.html");
  expected.title = "Harrowmint";
  expected.inner_size =
      first_run_inner_size(std::optional<fw::Monitor>(shell.platform.monitors[0]));
  expected.min_inner_size = fw::LogicalSize{600, 480};
  expected.resizable = true;
  expected.decorations = true;
  expected.center = true;
  expected.visible = false;  // built hidden; the framework shows it on the loop's next turn
  expected.focus = true;
  expected.zoom_hotkeys_enabled = true;
  EXPECT_EQ(main->config, expected);
  // The window is visible and its log is empty because `start` runs the loop's next turn and then
  // clears the logs.
  EXPECT_TRUE(main->visible);
  EXPECT_TRUE(main->log.empty());
}

// Each state is present and holds its empty value right after setup.
TEST(ShellSetup, RegistersEveryStateEmptyAndWiresShortcutTrayAndListener) {
  ShellHarness shell;
  shell.start();
  fw::App& app = *shell.app;
  ASSERT_NE(app.try_state<fw::Guarded<Presence>>(), nullptr);
  EXPECT_EQ(app.try_state<fw::Guarded<Presence>>()->copy(), Presence{});
  auto* flags = app.try_state<SessionFlags>();
  ASSERT_NE(flags, nullptr);
  EXPECT_FALSE(flags->presence_reported.load());
  EXPECT_FALSE(flags->autostart_prompted.load());
  auto* heartbeat = app.try_state<fw::Guarded<PageHeartbeat>>();
  ASSERT_NE(heartbeat, nullptr);
  EXPECT_FALSE(heartbeat->copy()->last_heartbeat.has_value());
  EXPECT_FALSE(heartbeat->copy()->last_reload.has_value());
  EXPECT_FALSE(app.try_state<fw::Guarded<LastCapture>>()->copy()->text.has_value());
  EXPECT_FALSE(app.try_state<fw::Guarded<PendingCapture>>()->copy()->capture.has_value());
  EXPECT_FALSE(app.try_state<SharedClipboard>()->has_handle());
  EXPECT_FALSE(app.try_state<fw::Guarded<StopAlertFlag>>()->copy()->stop.has_value());

  // The shortcut is registered once and the facility is added as a plugin.
  EXPECT_EQ(shell.platform.shortcuts.log, (std::vector<std::string>{"register Ctrl+Shift+F"}));
  EXPECT_NE(app.core()->find_plugin("global-shortcut"), nullptr);

  // Right after start the tray shows the empty task.
  fake::FakeTray* tray = shell.platform.tray("main-tray");
  ASSERT_NE(tray, nullptr);
  EXPECT_EQ(tray->config.tooltip, "Harrowmint");
  EXPECT_EQ(tray->config.title, "");
  EXPECT_TRUE(tray->config.menu_on_left_click);
  EXPECT_EQ(tray->config.icon, *app.context().default_window_icon);
  EXPECT_EQ(tray->config.icon_sizes, app.context().window_icons);
  EXPECT_EQ(item_ids(tray->config.menu),
            (std::vector<std::string>{"toggle-pill", "toggle-stop-reminders", "capture", "open",
                                      "autostart", "quit"}));
  EXPECT_EQ(tray->config.menu.items[0].text, "Show Now pill");

  // Exactly one activation listener, so a notification click is handled once.
  EXPECT_EQ((*app.state<fw::NotificationFacility>())->activation_listener_count(), 1u);
}

// Where setup stops: each probe is a step's visible effect, in setup order; a failure leaves
// the probes before its step true and those after it false.
struct Probe {
  // Probes are indexed in setup order; `steps_done` in a failure case is how many leading probes
  // still hold.
  const char* what;
  bool (*holds)(ShellHarness&);
};
const Probe kProbes[] = {
    {"Presence",
     [](ShellHarness& s) { return s.app->try_state<fw::Guarded<Presence>>() != nullptr; }},
    {"main window", [](ShellHarness& s) { return s.platform.window("main") != nullptr; }},
    {"PageHeartbeat",
     [](ShellHarness& s) { return s.app->try_state<fw::Guarded<PageHeartbeat>>() != nullptr; }},
    {"StopAlertFlag",
     [](ShellHarness& s) { return s.app->try_state<fw::Guarded<StopAlertFlag>>() != nullptr; }},
    {"shortcut",
     [](ShellHarness& s) { return s.platform.shortcuts.is_registered(kCaptureShortcut); }},
    {"tray", [](ShellHarness& s) { return s.platform.tray("main-tray") != nullptr; }},
    {"notification listener",
     [](ShellHarness& s) {
       // The facility must exist and have setup's one listener for this step to count as done.
       auto* n = s.app->try_state<fw::NotificationFacility>();
       return n != nullptr && n->activation_listener_count() == 1;
     }},
};

struct FailureCase {
  const char* name;
  std::function<void(ShellHarness&, ShellHarness::Options&)> arrange;
  const char* error;
  // Probes with an index below this must hold, and all later ones must not.
  size_t steps_done;  // probes that hold afterwards
};
void PrintTo(const FailureCase& c, std::ostream* os) {
  *os << c.name;
}

class SetupFailure : public ::testing::TestWithParam<FailureCase> {};

TEST_P(SetupFailure, EndsSetupWithTheErrorAndRunsNoLaterStep) {
  ShellHarness shell;
  ShellHarness::Options options;
  // Arranges the fault before `build`, because some faults act through the options that `build`
  // consumes.
  GetParam().arrange(shell, options);
  shell.build(std::move(options));
  auto done = shell.setup();
  ASSERT_FALSE(done.ok());
  EXPECT_THAT(done.error().message, HasSubstr(GetParam().error));
  // Checks that the error ends setup at its step: earlier effects remain and no later step ran.
  for (size_t i = 0; i < std::size(kProbes); ++i) {
    EXPECT_EQ(kProbes[i].holds(shell), i < GetParam().steps_done) << kProbes[i].what;
  }
}

// The step counts place the failing steps. The main window fails after Presence (1). The watchdog
// thread fails after PageHeartbeat (3), leaving StopAlertFlag unset. Shortcut faults stop at 4.
// Tray faults and the missing icon leave no tray (5). Without the notification facility, setup
// fails on its state lookup after the tray (6).
INSTANTIATE_TEST_SUITE_P(
    Table, SetupFailure,
    ::testing::Values(
        FailureCase{"MainWindowCannotBeBuilt",
                    [](ShellHarness& s, auto&) {
                      s.platform.window_error = fw::Error::make(fw::errc::kPlatform, "no display");
                    },
                    "no display", 1},
        FailureCase{"WatchdogThreadCannotStart",
                    [](ShellHarness& s, auto&) {
                      s.platform.thread_error =
                          fw::Error::make(fw::errc::kPlatform, "Resource temporarily unavailable");
                    },
                    "Resource temporarily unavailable", 3},
        FailureCase{"ShortcutHeldByAnotherProgram",
                    [](ShellHarness& s, auto&) {
                      s.platform.shortcuts.held_elsewhere = {kCaptureShortcut};
                    },
                    "global-shortcut: the shortcut Ctrl+Shift+F is already held by another program",
                    4},
        FailureCase{"ShortcutRegistryUnavailable",
                    [](ShellHarness& s, auto&) {
                      s.platform.shortcuts_error = fw::unavailable("the global-shortcut registry");
                    },
                    "global-shortcut registry is unavailable", 4},
        FailureCase{
            "TrayCannotBeBuilt",
            [](ShellHarness& s, auto&) { s.platform.tray_error = fw::unavailable("the tray"); },
            "the tray is unavailable", 5},
        FailureCase{"NoDefaultWindowIcon",
                    [](ShellHarness&, ShellHarness::Options& o) {
                      o.adjust_context = [](fw::AppContext& c) { c.default_window_icon.reset(); };
                    },
                    "window icon is expected in the application configuration", 5},
        FailureCase{"NotificationStateMissing",
                    [](ShellHarness&, ShellHarness::Options& o) { o.notifications = false; },
                    "looked up before it was registered", 6}),
    [](const auto& info) { return std::string(info.param.name); });

// With `setup_hook`, `run` executes setup itself; its failure must end with status 101 and print
// the error on stderr.
TEST(ShellSetup, MissingWindowIconStopsTheProgramWith101AndAMessage) {
  ShellHarness shell;
  ShellHarness::Options options;
  options.adjust_context = [](fw::AppContext& c) { c.default_window_icon.reset(); };
  options.setup_hook = true;
  shell.build(std::move(options));
  ::testing::internal::CaptureStderr();
  const int status = shell.app->run();  // the framework runs setup_app first
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(status, 101);
  EXPECT_THAT(err, HasSubstr("window icon is expected in the application configuration"));
}

// Stands in for the window-state persistence, which may show a window as it is created.
class ShowsWindowsOnCreation final : public fw::Plugin {
 public:
  // Unique identifier so it can sit beside the real plugins.
  std::string_view identifier() const override { return "shows-on-creation"; }
  void on_window_created(fw::App&, fw::Window& window) override {
    fw::drop_error(window.show(), "test stand-in");
  }
};

// When launched at sign-in, setup hides the main window after a plugin has shown it. The log
// therefore reads show, then hide. The tray's open entry must still show and focus it.
TEST(ShellSetup, StartAtSignInEndsHiddenEvenWhenShownOnCreationAndTrayOpenShowsIt) {
  ShellHarness shell;
  ShellHarness::Options options;
  options.extra_plugins.push_back(std::make_unique<ShowsWindowsOnCreation>());
  shell.build(std::move(options));
  ASSERT_TRUE(shell.setup(/*launched_by_autostart=*/true).ok());
  fake::FakeWindow* main = shell.platform.window("main");
  EXPECT_FALSE(main->config.visible);
  EXPECT_EQ(main->log, (std::vector<std::string>{"show", "hide"}));
  EXPECT_FALSE(main->visible);
  // The tray and the shortcut work while the window is hidden.
  EXPECT_TRUE(shell.platform.shortcuts.is_registered(kCaptureShortcut));
  shell.platform.tray("main-tray")->choose("open");
  EXPECT_TRUE(main->visible);
  EXPECT_EQ(main->log.back(), "focus");
}

// Arms a failure for the next operation on every window created after it was added.
class FailsNextWindowOperation final : public fw::Plugin {
 public:
  // Holds the fake platform so it can reach the fake window behind each created window.
  explicit FailsNextWindowOperation(fake::FakePlatform& platform) : platform_(platform) {}
  std::string_view identifier() const override { return "fails-next"; }
  void on_window_created(fw::App&, fw::Window& window) override {
    // The plugin added before this one has already shown the window, so the failure lands on
    // setup's hide, as the expected log shows.
    platform_.window(window.label())->fail_next = fw::Error::make(fw::errc::kPlatform, "busy");
  }

 private:
  fake::FakePlatform& platform_;
};

TEST(ShellSetup, StartAtSignInIgnoresAFailedHide) {
  ShellHarness shell;
  ShellHarness::Options options;
  options.extra_plugins.push_back(std::make_unique<ShowsWindowsOnCreation>());
  options.extra_plugins.push_back(std::make_unique<FailsNextWindowOperation>(shell.platform));
  shell.build(std::move(options));
  // A failed hide at sign-in does not fail setup, and the later steps still run.
  EXPECT_TRUE(shell.setup(/*launched_by_autostart=*/true).ok());
  EXPECT_EQ(shell.platform.window("main")->log,
            (std::vector<std::string>{"show", "hide (failed)"}));
  EXPECT_NE(shell.platform.tray("main-tray"), nullptr);
}

// ---- The main window's events ----

class MainWindowEvents : public ::testing::Test {
 protected:
  void SetUp() override { shell.start(); }
  // The framework delivers an event of the main window to its handlers.
  fw::WindowEvent raise(fw::WindowEvent event) {
    // Feeds the event straight to the window's handlers, without the loop, and returns it so the
    // test can read `close_prevented`.
    shell.app->get_window("main")->core()->on_window_event(event);
    return event;
  }
  SessionFlags& flags() { return *shell.app->try_state<SessionFlags>(); }
  ShellHarness shell;
};

// Closing the main window only hides it; the window object stays, and the tray can show it again.
TEST_F(MainWindowEvents, CloseRequestHidesInsteadOfClosing) {
  auto event = raise(fw::WindowEvent(fw::WindowEvent::Kind::kCloseRequested));
  EXPECT_TRUE(event.close_prevented());
  EXPECT_FALSE(shell.platform.window("main")->visible);
  EXPECT_TRUE(shell.app->get_window("main").has_value());
  // The tray and the shortcut go on working; "open" shows the same window again.
  shell.platform.tray("main-tray")->choose("open");
  EXPECT_TRUE(shell.platform.window("main")->visible);
}

TEST_F(MainWindowEvents, CloseStaysCancelledWhenHidingFails) {
  // Makes the hide fail: the close must still be cancelled, so the window stays shown rather than
  // being destroyed.
  shell.platform.window("main")->fail_next = fw::Error::make(fw::errc::kPlatform, "busy");
  auto event = raise(fw::WindowEvent(fw::WindowEvent::Kind::kCloseRequested));
  EXPECT_TRUE(event.close_prevented());
  EXPECT_TRUE(shell.platform.window("main")->visible);
}

// The autostart offer waits for the first presence report; focus alone never makes it.
TEST_F(MainWindowEvents, FocusBeforeTheFirstReportDoesNothing) {
  raise(focus_event(true));
  raise(focus_event(true));
  EXPECT_FALSE(flags().autostart_prompted.load());
}

// A successful set-presence from the web page in main sets `presence_reported`.
TEST_F(MainWindowEvents, FirstFocusGainAfterTheFirstReportMakesTheOfferOnce) {
  auto reply = shell.call("main", test::web_page(), "set-presence");
  ASSERT_TRUE(reply.ok) << reply.error;
  EXPECT_TRUE(flags().presence_reported.load());
  // Focus loss, moves and resizes must not trigger the offer; only a focus gain does.
  raise(focus_event(false));
  raise(fw::WindowEvent(fw::WindowEvent::Kind::kMoved));
  raise(fw::WindowEvent(fw::WindowEvent::Kind::kResized));
  EXPECT_FALSE(flags().autostart_prompted.load());
  raise(focus_event(true));
  EXPECT_TRUE(flags().autostart_prompted.load());
  // A second gain leaves the flag set, and the offer touches no window operation, so the log stays
  // empty.
  raise(focus_event(true));
  EXPECT_TRUE(flags().autostart_prompted.load());
  EXPECT_TRUE(shell.platform.window("main")->log.empty());
}

// ---- Tray texts and actions ----

struct TrayTextCase {
  const char* name;
  std::optional<std::string> label;
  // Stop time as "HH:MM" text, or none.
  std::optional<std::string> stop_at;
  std::string tooltip;
  std::string title;
};
void PrintTo(const TrayTextCase& c, std::ostream* os) {
  *os << c.name;
}

class TrayTexts : public ::testing::TestWithParam<TrayTextCase> {};

TEST_P(TrayTexts, MirrorTheTaskAndItsStopTime) {
  EXPECT_EQ(tray_tooltip_text(GetParam().label, GetParam().stop_at), GetParam().tooltip);
  EXPECT_EQ(tray_title_text(GetParam().label, GetParam().stop_at), GetParam().title);
}

// A 40-character label: the tooltip keeps all of it, and the title is cut to its first 24
// characters.
const std::string k40(40, 'x');

// A stop time of "17:30" is shown as "5:30 pm", and "24:00" is dropped as invalid. With no label,
// or a label of only zero-width spaces, the tooltip falls back to the default text and the title
// is empty, even when a stop time is set.
INSTANTIATE_TEST_SUITE_P(
    Table, TrayTexts,
    ::testing::Values(
        TrayTextCase{"EmptyTask", std::nullopt, std::nullopt, "Harrowmint", ""},
        TrayTextCase{"StopTimeWithoutTask", std::nullopt, "17:30", "Harrowmint", ""},
        TrayTextCase{"TaskAndStopTime", "Write report", "17:30",
                     "Now: Write report \u00B7 stops 5:30 pm", "Write report \u00B7 5:30 pm"},
        TrayTextCase{"InvalidStopTime", "Write report", "24:00", "Now: Write report",
                     "Write report"},
        TrayTextCase{"LongLabel", k40, std::nullopt, "Now: " + k40, k40.substr(0, 24)},
        TrayTextCase{"InvisibleLabel", "\u200B\u200B", "09:30", "Harrowmint", ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TrayMenu, TaskWithIdAndUndoEntryLeadsTheMenu) {
  ShellHarness shell;
  shell.start();
  // A snapshot with an id and an undo entry brings in the presence-now, presence-done and
  // presence-undo lines ahead of the fixed entries.
  Presence snapshot;
  snapshot.id = 7;
  snapshot.now = "Write report";
  snapshot.last_done = UndoEntry{"Old task", "proposed", 6, 1};
  auto menu = build_tray_menu(*shell.app, snapshot);
  ASSERT_TRUE(menu.ok());
  EXPECT_EQ(item_ids(*menu), (std::vector<std::string>{
                                 "presence-now", "presence-done", "presence-undo", "toggle-pill",
                                 "toggle-stop-reminders", "capture", "open", "autostart", "quit"}));
  EXPECT_EQ(menu->items[0], (fw::MenuItem{fw::MenuItem::Kind::kNormal, "presence-now",
                                          "Now: Write report", false, false}));
  EXPECT_EQ(menu->items[2].text, "Undo: Old task");
  // The capture entry, at index 5 once three presence lines lead, shows its shortcut in the text.
  EXPECT_EQ(menu->items[5].text, "Quick capture  (Ctrl/Cmd+Shift+F)");
  // A label without an id has no line in the menu.
  snapshot.id.reset();
  EXPECT_EQ(build_tray_menu(*shell.app, snapshot)->items[0].id, "presence-undo");
}

TEST(TrayMenu, QuitEndsTheProgramWithStatusZero) {
  ShellHarness shell;
  shell.start();
  shell.platform.tray("main-tray")->choose("quit");
  // Quit asks the loop to end with status 0 rather than closing windows.
  EXPECT_TRUE(shell.platform.loop.quit_requested());
  EXPECT_EQ(shell.platform.loop.status(), 0);
}

// ---- The global-shortcut facility ----

TEST(GlobalShortcutPlugin, DeliversPressesAndReleasesToItsHandler) {
  ShellHarness shell;
  // `build` without setup, so this plugin is the only global-shortcut plugin registered.
  shell.build();
  std::vector<std::pair<std::string, fw::ShortcutState>> seen;
  auto plugin = std::make_unique<fw::GlobalShortcutPlugin>(
      std::vector<fw::Shortcut>{kCaptureShortcut},
      [&seen](fw::App&, const fw::Shortcut& s, fw::ShortcutState state) {
        seen.emplace_back(s.to_string(), state);
      });
  ASSERT_TRUE(shell.app->add_plugin(std::move(plugin)).ok());
  // `press` returns true once the shortcut reaches a handler; releases are delivered as well as
  // presses.
  EXPECT_TRUE(shell.platform.shortcuts.press(kCaptureShortcut, fw::ShortcutState::kPressed));
  EXPECT_TRUE(shell.platform.shortcuts.press(kCaptureShortcut, fw::ShortcutState::kReleased));
  EXPECT_EQ(seen, (std::vector<std::pair<std::string, fw::ShortcutState>>{
                      {"Ctrl+Shift+F", fw::ShortcutState::kPressed},
                      {"Ctrl+Shift+F", fw::ShortcutState::kReleased}}));
}

// ---- A failed load in the main window ----

struct FailedLoadCase {
  const char* name;
  const char* label;
  std::string url;
  fw::LoadFailure failure;
  bool notice;  // the offline notice takes the failed page's place
};
void PrintTo(const FailedLoadCase& c, std::ostream* os) {
  *os << c.name;
}

class FailedLoad : public ::testing::TestWithParam<FailedLoadCase> {};

// `fail_load` reports whether the offline notice replaced the page. The navigation happens on the
// loop's next turn, hence `run_pending` before the logs are checked.
TEST_P(FailedLoad, OnlyAFailedLoadOfTheWebAppInMainShowsTheOfflineNotice) {
  const FailedLoadCase& c = GetParam();
  ShellHarness shell;
  shell.start();
  fake::FakeWindow* capture = shell.open_window("capture", test::web_page("/capture"));
  fake::FakeWindow* window = shell.platform.window(c.label);
  window->log.clear();
  EXPECT_EQ(window->fail_load(c.url, c.failure), c.notice);
  shell.platform.loop.run_pending();
  const std::vector<std::string> navigated =
      c.notice ? std::vector<std::string>{"navigate harrowmint://localhost/index.html?offline"}
               : std::vector<std::string>{};
  EXPECT_EQ(window->log, navigated);
  // A failure in main leaves the capture window untouched, and the reverse holds as well.
  EXPECT_TRUE(capture->log.empty() || window == capture);
}

// Only a real failure, not a cancel, on any page of the web origin in main shows the notice. Other
// origins, local pages and the capture window get nothing.
INSTANTIATE_TEST_SUITE_P(
    Table, FailedLoad,
    ::testing::Values(
        FailedLoadCase{"SignInPage", "main", test::web_page("/desktop-auth"),
                       fw::LoadFailure::kFailed, true},
        FailedLoadCase{"AnyPageOfTheWebApp", "main", test::web_page("/app?x=1"),
                       fw::LoadFailure::kFailed, true},
        FailedLoadCase{"Cancelled", "main", test::web_page("/desktop-auth"),
                       fw::LoadFailure::kCancelled, false},
        FailedLoadCase{"OtherOrigin", "main", "https://elsewhere.example/desktop-auth",
                       fw::LoadFailure::kFailed, false},
        FailedLoadCase{"LocalPage", "main", test::kPillPage, fw::LoadFailure::kFailed, false},
        FailedLoadCase{"CaptureWindow", "capture", test::web_page("/capture"),
                       fw::LoadFailure::kFailed, false}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- A second start ----

struct SecondStartCase {
  const char* name;
  bool visible;
  bool minimized;
  bool focused_after;
};
void PrintTo(const SecondStartCase& c, std::ostream* os) {
  *os << c.name;
}

class SecondStart : public ::testing::TestWithParam<SecondStartCase> {};

// Shown from the tray and focused; a minimised window stays minimised and unfocused.
TEST_P(SecondStart, ShowsTheMainWindowAndNeverRestoresIt) {
  const SecondStartCase& c = GetParam();
  ShellHarness shell;
  shell.start();
  fake::FakeWindow* main = shell.platform.window("main");
  main->visible = c.visible;
  main->minimized = c.minimized;
  // Arguments and working directory of the second start; the autostart flag does not keep the
  // window hidden.
  focus_main_on_second_instance(*shell.app, {"--autostart"}, "/");
  EXPECT_TRUE(main->visible);
  EXPECT_EQ(main->minimized, c.minimized);
  // A hidden window is shown and focused. A minimised window is not restored and is left
  // unfocused.
  EXPECT_EQ(main->focused, c.focused_after);
}

INSTANTIATE_TEST_SUITE_P(Table, SecondStart,
                         ::testing::Values(SecondStartCase{"OnScreen", true, false, true},
                                           SecondStartCase{"HiddenToTheTray", false, false, true},
                                           SecondStartCase{"Minimised", true, true, false}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace hm
