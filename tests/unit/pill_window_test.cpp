/*
 * Drives the pill window through the shell harness and the tray menu. The window is built and
 * placed only on its first show; later toggles hide and show the same window, and closing only
 * hides it. Showing and hiding update the saved visibility and the tray item, and presence updates
 * are delivered once the window exists. Moves are saved to the prefs file after a delay, and a
 * close writes at once. At startup the pill is restored from that file. The shared `PILL_POS` is
 * cleared around each test so no position carries over.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "main/current_task.h"
#include "main/desktop_prefs.h"
#include "pill/now_pill.h"
#include "shell_harness.h"

namespace hm {
namespace {

using namespace std::chrono_literals;
using test::ShellHarness;

// The shell with its tray, on a 1920 x 1040 work area at scale 1.
class PillWindow : public ::testing::Test {
 protected:
  // `PILL_POS` is shared state outside the harness, so it is cleared before start and again in
  // TearDown.
  void SetUp() override {
    {
      auto held = PILL_POS.lock();
      *held = std::nullopt;
    }
    // The monitor must be set before start, so that placement sees a 1920 x 1040 area and yields
    // {1600, 20}.
    shell.platform.monitors = {fake::make_monitor(1920, 1040, 1.0)};
    start();
  }
  // `PillMoves` overrides this to build without the setup hook.
  virtual void start() { shell.start(); }
  void TearDown() override {
    auto held = PILL_POS.lock();
    *held = std::nullopt;
  }

  fw::App& app() { return *shell.app; }
  fake::FakeWindow* pill() { return shell.platform.window(kPillLabel); }
  DesktopPrefs prefs() { return load_prefs(app()); }
  std::string prefs_text() {
    // Reads the raw bytes, so tests can check that the file is left exactly as it was.
    std::ifstream in(*prefs_path(app()), std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  size_t presence_events() {
    size_t n = 0;
    for (const auto& [name, payload] : pill()->delivered)
      n += name == "presence-changed";
    return n;
  }
  void listen_in_pill() {
    auto reply = shell.call(kPillLabel, test::kPillPage, "plugin:event|listen",
                            {{"event", "presence-changed"}});
    ASSERT_TRUE(reply.ok) << reply.error;
  }
  // Raises a real moved event, which schedules the delayed position save; setting `position`
  // directly schedules nothing.
  void move_to(int32_t x, int32_t y) {
    fw::WindowEvent moved(fw::WindowEvent::Kind::kMoved);
    moved.position = {x, y};
    pill()->raise(moved);
  }

  ShellHarness shell;
};

TEST_F(PillWindow, ShowFromTheTrayBuildsThePlacedWindowAndRecordsIt) {
  EXPECT_EQ(pill(), nullptr) << "no pill before the first show";
  shell.platform.tray("main-tray")->choose("toggle-pill");

  ASSERT_NE(pill(), nullptr);
  const fw::WindowConfig& config = pill()->config;
  EXPECT_EQ(config.url, fw::WebviewUrl::app("pill.html"));
  EXPECT_EQ(config.title, "Harrowmint \u2014 Now");
  EXPECT_EQ(config.inner_size, (fw::LogicalSize{300, 48}));
  EXPECT_FALSE(config.decorations);
  EXPECT_TRUE(config.always_on_top);
  EXPECT_TRUE(config.skip_taskbar);
  EXPECT_FALSE(config.resizable);
  EXPECT_FALSE(config.focus);
  // 1920 - 300 - 20 = 1600, the same position `default_pill_position` gives at scale 1.
  EXPECT_EQ(pill()->position, (fw::PhysicalPosition{1600, 20}));
  EXPECT_TRUE(pill()->visible);
  EXPECT_FALSE(pill()->focused);
  EXPECT_TRUE(prefs().pill_visible);
}

TEST_F(PillWindow, HideThenShowReusesTheWindowWhereItWas) {
  auto* tray = shell.platform.tray("main-tray");
  tray->choose("toggle-pill");
  pill()->position = {100, 200};  // the user dragged it; no move event on purpose
  tray->choose("toggle-pill");
  EXPECT_FALSE(pill()->visible);
  EXPECT_FALSE(prefs().pill_visible);

  tray->choose("toggle-pill");
  EXPECT_TRUE(pill()->visible);
  // The user's position survives, because placement happens only when the window is built.
  EXPECT_EQ(pill()->position, (fw::PhysicalPosition{100, 200})) << "placed only when built";
  EXPECT_EQ(shell.platform.created.size(), 2u) << "main and one pill";
}

TEST_F(PillWindow, FailedWebProcessLoadsThePillPageAgainOncePerCommit) {
  auto* tray = shell.platform.tray("main-tray");
  tray->choose("toggle-pill");
  tray->choose("toggle-pill");  // hidden: a later show must find a working page
  const std::string page = pill()->current_url;
  pill()->commit(page);
  pill()->log.clear();

  // After a commit, the first failure navigates to the page again.
  pill()->fail_web_process({});
  EXPECT_EQ(pill()->log, std::vector<std::string>{"navigate " + page});
  pill()->fail_web_process({});
  // A second failure before a new commit does nothing, so a page that fails during load is not
  // reloaded forever.
  EXPECT_EQ(pill()->log.size(), 1u) << "a page that fails before it commits would loop";
  pill()->commit(page);
  pill()->fail_web_process({});
  EXPECT_EQ(pill()->log.size(), 2u);
}

TEST_F(PillWindow, PresenceReachesThePillOnlyOnceItExists) {
  ASSERT_TRUE(set_presence(app(), 7, "Write the report", "17:30", "in_progress", false).ok());
  EXPECT_EQ(pill(), nullptr);

  auto* tray = shell.platform.tray("main-tray");
  tray->choose("toggle-pill");
  listen_in_pill();
  tray->choose("toggle-pill");  // hidden: the window still exists, so the refresh sends
  EXPECT_EQ(presence_events(), 1u);
  tray->choose("toggle-pill");  // shown again: once after the show, once from the tray refresh
  EXPECT_EQ(presence_events(), 3u);

  ASSERT_TRUE(set_presence(app(), 8, "Next", std::nullopt, std::nullopt, false).ok());
  ASSERT_EQ(presence_events(), 4u);
  // Absent stop time and status still send the key `stop_at`, with null.
  EXPECT_EQ(pill()->delivered.back().second,
            (fw::Json{{"id", 8}, {"now", "Next"}, {"stop_at", nullptr}}));
}

TEST_F(PillWindow, CloseHidesRecordsHiddenAndTurnsTheTrayItem) {
  auto* tray = shell.platform.tray("main-tray");
  tray->choose("toggle-pill");
  auto pill_item = [tray] {
    for (const auto& item : tray->config.menu.items)
      if (item.id == "toggle-pill") return std::make_pair(item.text, item.checked);
    return std::make_pair(std::string("no item"), false);
  };
  ASSERT_EQ(pill_item(), std::make_pair(std::string("Hide Now pill"), true));
  fw::WindowEvent close(fw::WindowEvent::Kind::kCloseRequested);
  pill()->raise(close);
  EXPECT_FALSE(pill()->visible);
  EXPECT_FALSE(prefs().pill_visible);
  EXPECT_NE(shell.platform.window(kPillLabel), nullptr) << "closing only hides";
  // The tray item's text and check mark follow the pill's visibility.
  EXPECT_EQ(pill_item(), std::make_pair(std::string("Show Now pill"), false));
}

// Without the setup hook no other task sleeps on the clock, so the delayed saves are the only
// tasks of the runtime.
class PillMoves : public PillWindow {
 protected:
  void start() override { shell.build(); }
  void SetUp() override {
    PillWindow::SetUp();
    // Builds and shows the pill directly, since the tray is not set up without the full start.
    toggle_pill(app());
    ASSERT_NE(pill(), nullptr);
  }
  void advance(fake::VirtualClock::Duration d) { shell.platform.virtual_clock().advance(d); }
  // Waits in real time for the woken saves to finish, until `n` tasks are left.
  void settle(size_t n) {
    // Polls in real time for up to about 5 s until exactly `n` save tasks remain. It then waits
    // until those `n` are asleep on the virtual clock, so the next advance reaches them.
    auto& runtime = app().runtime();
    for (int i = 0; i < 5000 && runtime.running_tasks() != n; ++i)
      std::this_thread::sleep_for(1ms);
    ASSERT_EQ(runtime.running_tasks(), n);
    if (n > 0) {
      ASSERT_TRUE(shell.platform.virtual_clock().wait_for_sleepers(n));
    }
  }
};

// The first move at 0 ms schedules a save due at 500 ms, and the second at 300 ms schedules one
// due at 800 ms. At 600 ms the first wakes, sees the newer move and ends. At 800 ms the second
// writes 40, 50.
TEST_F(PillMoves, BurstOfMovesWritesOnceWithTheLastPosition) {
  const std::string before = prefs_text();
  move_to(10, 10);
  settle(1);
  advance(300ms);
  move_to(40, 50);
  settle(2);
  advance(300ms);  // the first save wakes, sees a newer move and ends
  settle(1);
  EXPECT_EQ(prefs_text(), before) << "nothing written before 500 ms after the last move";
  advance(200ms);
  settle(0);
  EXPECT_EQ(prefs().pill_x, 40);
  EXPECT_EQ(prefs().pill_y, 50);
}

TEST_F(PillMoves, CloseWritesAtOnceAndTheDelayedSaveFindsNothing) {
  move_to(70, 80);
  settle(1);
  fw::WindowEvent close(fw::WindowEvent::Kind::kCloseRequested);
  // The close writes the pending position at once, without waiting for the delayed save.
  pill()->raise(close);
  EXPECT_EQ(prefs().pill_x, 70);
  EXPECT_EQ(prefs().pill_y, 80);

  // A hand edit after the close: the delayed save must not rewrite the file.
  const std::string edited = "{\"pillX\": 1, \"pillY\": 2}";
  std::ofstream(*prefs_path(app()), std::ios::binary | std::ios::trunc) << edited;
  advance(500ms);
  settle(0);
  // The delayed save wakes at 500 ms, finds nothing pending and leaves the edited file alone.
  EXPECT_EQ(prefs_text(), edited);
}

struct RestoreRow {
  std::string name;
  std::string prefs_file;
  std::optional<fw::PhysicalPosition> shown_at;  // none: no pill is built
};

class PillRestore : public ::testing::TestWithParam<RestoreRow> {};

TEST_P(PillRestore, ShowsAtStartWhereTheFileSays) {
  ShellHarness shell;
  shell.platform.monitors = {fake::make_monitor(1920, 1040, 1.0)};
  shell.build();
  auto path = prefs_path(*shell.app);
  ASSERT_TRUE(path.has_value());
  std::filesystem::create_directories(path->parent_path());
  // The prefs file is written before restore, so restore reads exactly this text.
  std::ofstream(*path, std::ios::binary) << GetParam().prefs_file;

  restore_pill_at_startup(*shell.app);
  fake::FakeWindow* pill = shell.platform.window(kPillLabel);
  if (!GetParam().shown_at) {
    EXPECT_EQ(pill, nullptr);
    return;
  }
  ASSERT_NE(pill, nullptr);
  EXPECT_TRUE(pill->visible);
  EXPECT_EQ(pill->position, *GetParam().shown_at);
  EXPECT_TRUE(pill->delivered.empty()) << "the page asks for the task itself";
  std::stringstream file;
  file << std::ifstream(*path, std::ios::binary).rdbuf();
  // Restoring only reads the prefs; the file is unchanged afterwards.
  EXPECT_EQ(file.str(), GetParam().prefs_file) << "placing the pill stores nothing";
}

// Only a readable file with pillVisible true builds the pill. A stored pair is applied even off
// every monitor. A lone coordinate or an x of 40000 falls back to the computed {1600, 20}.
INSTANTIATE_TEST_SUITE_P(
    Rows, PillRestore,
    ::testing::Values(
        RestoreRow{"HiddenLastRun", R"({"pillVisible": false, "pillX": 5, "pillY": 6})",
                   std::nullopt},
        RestoreRow{"DamagedFileReadsAsHidden", R"({"pillVisible": true,)", std::nullopt},
        RestoreRow{"SavedPosition", R"({"pillVisible": true, "pillX": 5, "pillY": 6})",
                   fw::PhysicalPosition{5, 6}},
        RestoreRow{"PositionOnNoMonitorAppliedAsStored",
                   R"({"pillVisible": true, "pillX": -9000, "pillY": 7000})",
                   fw::PhysicalPosition{-9000, 7000}},
        // X11 would wrap 40000 around to -25536, a place never stored.
        RestoreRow{"PositionBeyondTheDisplaysCoordinatesIsComputed",
                   R"({"pillVisible": true, "pillX": 40000, "pillY": 6})",
                   fw::PhysicalPosition{1600, 20}},
        RestoreRow{"HalfAPairIsComputed", R"({"pillVisible": true, "pillX": 5})",
                   fw::PhysicalPosition{1600, 20}}),
    [](const ::testing::TestParamInfo<RestoreRow>& info) { return info.param.name; });

}  // namespace
}  // namespace hm
