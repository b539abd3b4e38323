/*
 * Drives the quick-capture window through a harness shell with a fake platform and a virtual
 * clock. Opening grabs the text the fake clipboard yields on Ctrl+C, builds or reuses the
 * "capture" window, navigates it to an address that carries the grab, resets its zoom, centres it
 * on the monitor under the cursor, and shows and focuses it. The clock advances on its own during
 * the grab; the zoom test switches that off so it can step the reset timers exactly. TearDown has
 * to run the zoom tasks out because their resets are posted back to this thread.
 */
#include "main/capture_window.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "framework/guarded.h"
#include "main/last_capture.h"
#include "main/pending_capture.h"
#include "shell_harness.h"

namespace hm {
namespace {

using std::chrono::milliseconds;
using test::ShellHarness;

const std::string kBase = test::web_page("/capture?source=desktop");
using test::kBackgroundSleepers;
using test::kBackgroundTasks;

class CaptureWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    shell.start();
    clock().set_auto_advance(true);  // the grab sleeps on this thread
    // Title "Notes" and app "Editor" end up as sourceTitle and sourceApp, both in the address and
    // in the pending capture.
    shell.platform.foreground.answer = fw::ForegroundWindowInfo{"Notes", "Editor"};
  }
  void TearDown() override {
    // Let the zoom tasks end: they sleep on the clock, and their resets come to this thread.
    // Two seconds in small steps, well before the background loops' next passes.
    clock().set_auto_advance(false);
    // Each of at most 20 steps then pumps the loop for up to 20 ms of real time, so a woken zoom
    // task can post and finish its reset before the next step.
    for (int step = 0; step < 20 && !zoom_tasks_done(); ++step) {
      clock().advance(milliseconds(100));
      const auto settle = std::chrono::steady_clock::now() + milliseconds(20);
      while (!zoom_tasks_done() && std::chrono::steady_clock::now() < settle) {
        shell.platform.loop.run_pending();
        std::this_thread::yield();
      }
    }
  }
  bool zoom_tasks_done() const { return shell.app->runtime().running_tasks() <= kBackgroundTasks; }

  // Runs posted work on this thread until done() holds. It returns false after five real seconds,
  // so a wait that never ends fails its assertion instead of hanging the run.
  template <class Done>
  bool pump_until(Done done) {
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!done()) {
      if (std::chrono::steady_clock::now() > give_up) return false;
      shell.platform.loop.run_pending();
      std::this_thread::yield();
    }
    return true;
  }

  fake::VirtualClock& clock() { return shell.platform.virtual_clock(); }
  fake::FakeWindow* capture() { return shell.platform.window("capture"); }
  void open() { open_capture_window(*shell.app); }
  // Reads a copy of the app's shared PendingCapture state and returns only its capture field.
  std::optional<CaptureResult> pending() {
    return shell.app->try_state<fw::Guarded<PendingCapture>>()->copy()->capture;
  }
  size_t zooms() {
    size_t n = 0;
    for (const auto& entry : capture()->log)
      n += entry.rfind("zoom", 0) == 0 ? 1 : 0;
    return n;
  }

  ShellHarness shell;
};

TEST_F(CaptureWindow, FirstOpeningBuildsTheWindowThenLoadsTheFullAddress) {
  shell.platform.clipboard.copy_on_ctrl_c("Hello world");
  open();

  ASSERT_NE(capture(), nullptr);
  fw::WindowConfig expected;
  expected.label = "capture";
  expected.url = fw::WebviewUrl::external(kBase);
  expected.title = "Quick capture \u2014 Harrowmint";
  expected.inner_size = {440, 430};
  expected.min_inner_size = fw::LogicalSize{400, 280};
  expected.resizable = true;
  expected.decorations = false;
  expected.skip_taskbar = true;
  expected.always_on_top = false;
  expected.center = true;
  expected.visible = false;
  expected.zoom_hotkeys_enabled = false;
  EXPECT_EQ(capture()->config, expected);

  // The selection's space is sent as %20 and the flags follow in a fixed order. In the expected
  // log, the 440 x 430 window is centred: (1920 - 440) / 2 = 740 and (1040 - 430) / 2 = 305.
  const std::string full = kBase +
                           "&initialText=Hello%20world&sourceApp=Editor&sourceTitle=Notes"
                           "&hadSelection=true&duplicate=false&truncated=false";
  // The default monitor: 1920 x 1040 at scale 1.
  EXPECT_EQ(capture()->log, (std::vector<std::string>{"navigate " + full, "zoom 1.000000",
                                                      "move 740,305", "show", "focus"}));
  EXPECT_TRUE(capture()->visible);
  // The pending capture holds the same grab that went into the address: the text, no truncation,
  // the source app and title, a selection, and not a duplicate.
  EXPECT_EQ(pending(), (CaptureResult{"Hello world", false, "Editor", "Notes", true, false}));
}

TEST_F(CaptureWindow, ShownWindowIsOnlyFocused) {
  open();
  const auto pending_before = pending();
  capture()->log.clear();
  shell.platform.clipboard.log.clear();
  const size_t sessions = shell.platform.keys.sessions;
  shell.platform.clipboard.copy_on_ctrl_c("other");

  open();

  // A second open while the window is visible only focuses it. There is no navigation, no
  // clipboard use and no key session, and the earlier pending capture stays as it was.
  EXPECT_EQ(capture()->log, (std::vector<std::string>{"focus"}));
  EXPECT_TRUE(shell.platform.clipboard.log.empty());
  EXPECT_EQ(shell.platform.keys.sessions, sessions);
  EXPECT_EQ(pending(), pending_before);
  EXPECT_EQ(shell.platform.created.size(),
            1u + std::count(shell.platform.created.begin(), shell.platform.created.end(), "main"));
}

TEST_F(CaptureWindow, CloseHidesAndTheNextOpeningReusesTheWindowWithANewGrab) {
  open();
  fw::WindowEvent close(fw::WindowEvent::Kind::kCloseRequested);
  shell.app->get_window("capture")->core()->on_window_event(close);
  // The close is turned into a hide, so the window and its web view survive for the next opening.
  EXPECT_TRUE(close.close_prevented());
  EXPECT_FALSE(capture()->visible);

  shell.platform.clipboard.copy_on_ctrl_c("second");
  capture()->log.clear();
  open();
  // The reused window is navigated again with an address built from the new grab, not the first
  // one.
  EXPECT_EQ(capture()->log.front().rfind("navigate " + kBase + "&initialText=second&", 0), 0u);
  EXPECT_TRUE(capture()->visible);
  EXPECT_EQ(pending()->text, "second");
}

TEST_F(CaptureWindow, FailedWebProcessLoadsTheCaptureAgainAndKeepsItPending) {
  shell.platform.clipboard.copy_on_ctrl_c("Hello world");
  open();
  const std::string address = capture()->current_url;
  capture()->commit(address);
  capture()->log.clear();

  // After the web process fails, the same committed address is loaded again. The pending capture
  // is left in place for the reloaded page.
  capture()->fail_web_process({});
  EXPECT_EQ(capture()->log, std::vector<std::string>{"navigate " + address});
  ASSERT_TRUE(pending().has_value());
  EXPECT_EQ(pending()->text, "Hello world");
}

TEST_F(CaptureWindow, ReleaseOfTheShortcutDoesNothing) {
  // Only a press opens the window; a release neither builds it nor touches the clipboard.
  on_capture_hotkey(*shell.app, fw::Shortcut{}, fw::ShortcutState::kReleased);
  EXPECT_EQ(capture(), nullptr);
  EXPECT_TRUE(shell.platform.clipboard.log.empty());
}

TEST_F(CaptureWindow, AddressCarriesTheFirst2000CharactersWhilePendingKeepsAll) {
  // With 5000 characters, the address carries only the first 2000 and sets truncated=true. The
  // pending capture keeps all 5000 characters.
  shell.platform.clipboard.copy_on_ctrl_c(std::string(5000, 'x'));
  open();
  const std::string& url = capture()->log.front();
  EXPECT_NE(url.find("&initialText=" + std::string(2000, 'x') + "&sourceApp="), std::string::npos);
  EXPECT_NE(url.find("&truncated=true"), std::string::npos);
  EXPECT_EQ(pending()->text->size(), 5000u);
  EXPECT_TRUE(pending()->truncated);
}

struct AddressCase {
  const char* name;
  CaptureResult capture;
  std::string query;  // after the base address
};

class CaptureAddress : public ::testing::TestWithParam<AddressCase> {};

TEST_P(CaptureAddress, EncodesEveryByteButUnreservedOnes) {
  EXPECT_EQ(capture_url(GetParam().capture), kBase + GetParam().query);
}

// An empty CaptureResult produces no initialText parameter at all, while an empty string keeps
// "initialText=". Space, &, /, + and ? become %20, %26, %2F, %2B and %3F. Non-ASCII bytes are
// encoded one by one, and ~ - . _ pass through unchanged.
INSTANTIATE_TEST_SUITE_P(
    Table, CaptureAddress,
    ::testing::Values(
        AddressCase{"NoSelectionHasNoInitialText", CaptureResult{},
                    "&sourceApp=&sourceTitle=&hadSelection=false&duplicate=false&truncated=false"},
        AddressCase{"EmptySelectionKeepsTheEmptyParameter",
                    CaptureResult{"", false, "A", "T", true, true},
                    "&initialText=&sourceApp=A&sourceTitle=T&hadSelection=true&duplicate=true"
                    "&truncated=false"},
        AddressCase{"ReservedAndNonAsciiBytes",
                    CaptureResult{"a b&c/d\xC3\xA9~-._+", false, "x y", "1?2", true, false},
                    "&initialText=a%20b%26c%2Fd%C3%A9~-._%2B&sourceApp=x%20y&sourceTitle=1%3F2"
                    "&hadSelection=true&duplicate=false&truncated=false"}),
    [](const auto& info) { return info.param.name; });

// ---- Zoom resets ----

TEST_F(CaptureWindow, ZoomIsResetAtOnceAndAfter350And1550Milliseconds) {
  // The grab's last clipboard access is its restore; from there the clock moves only here.
  shell.platform.clipboard.after_access = [this] {
    if (shell.platform.clipboard.log.back() == "clear") clock().set_auto_advance(false);
  };
  open();
  EXPECT_EQ(zooms(), 1u);

  // Waits until the single zoom task is asleep on the virtual clock, so the advance lands on its
  // wait.
  ASSERT_TRUE(clock().wait_for_sleepers(kBackgroundSleepers + 1));
  // 349 ms is one short of the first delay, so running pending work must not add a reset.
  clock().advance(milliseconds(349));
  shell.platform.loop.run_pending();
  EXPECT_EQ(zooms(), 1u);
  clock().advance(milliseconds(1));
  // At 350 ms the task wakes and posts its reset to this thread's loop; pumping continues until
  // the reset is logged.
  ASSERT_TRUE(pump_until([this] { return zooms() == 2; }));

  ASSERT_TRUE(clock().wait_for_sleepers(kBackgroundSleepers + 1));
  // The second delay counts 1200 ms from the first reset, so the third zoom comes 350 + 1200 =
  // 1550 ms after the open. 1199 is again one short.
  clock().advance(milliseconds(1199));
  shell.platform.loop.run_pending();
  EXPECT_EQ(zooms(), 2u);
  clock().advance(milliseconds(1));
  ASSERT_TRUE(pump_until([this] { return zooms() == 3; }));
  // After its third reset the zoom task ends, leaving only the shell's background tasks.
  ASSERT_TRUE(pump_until([this] { return zoom_tasks_done(); }));
}

// ---- Placement ----

struct PlaceCase {
  const char* name;
  std::vector<fw::Monitor> monitors;
  fw::PhysicalPosition cursor;
  std::optional<fw::PhysicalPosition> placed;  // none: the window is not moved
};

class CapturePlacement : public CaptureWindow, public ::testing::WithParamInterface<PlaceCase> {};

TEST_P(CapturePlacement, CentresOnTheWorkAreaUnderTheCursor) {
  shell.platform.monitors = GetParam().monitors;
  shell.platform.cursor = GetParam().cursor;
  open();
  std::vector<std::string> moves;
  for (const auto& entry : capture()->log) {
    if (entry.rfind("move ", 0) == 0) moves.push_back(entry);
  }
  if (GetParam().placed) {
    EXPECT_EQ(moves, (std::vector<std::string>{"move " + std::to_string(GetParam().placed->x) +
                                               "," + std::to_string(GetParam().placed->y)}));
  } else {
    EXPECT_TRUE(moves.empty());
  }
  EXPECT_TRUE(capture()->visible);
}

const fw::Monitor kLeft = fake::make_monitor(1920, 1040, 1.5, {-1920, 0});
const fw::Monitor kRight = fake::make_monitor(1920, 1040, 1.25);

// The physical window size is the 440 x 430 logical size times the scale, rounded. The offset is
// half the work area's slack, truncated toward zero, added to the monitor's origin. On kLeft at
// 1.5: 660 x 645, so x = -1920 + (1920 - 660) / 2 = -1290 and y = 395 / 2 = 197. At 2.5025: 1101 x
// 1076, so x = 300 + (1000 - 1101) / 2 = 250 and y = (2000 - 1076) / 2 = 462. A cursor outside
// every monitor, or a zero, negative, NaN or infinite scale, leaves the window unmoved.
INSTANTIATE_TEST_SUITE_P(
    Table, CapturePlacement,
    ::testing::Values(
        // 537.5 rounds up to 538: 550 x 538 physical pixels.
        PlaceCase{"Scale125", {kLeft, kRight}, {100, 100}, fw::PhysicalPosition{685, 251}},
        // 660 x 645: the half pixel of (1040 - 645) / 2 goes toward zero.
        PlaceCase{
            "Scale150LeftOfPrimary", {kLeft, kRight}, {-5, 3}, fw::PhysicalPosition{-1290, 197}},
        // 440 x 2.5025 = 1101.1: a work area narrower than the window gives a negative offset.
        PlaceCase{"NarrowerThanTheWindow",
                  {fake::make_monitor(1000, 2000, 2.5025, {300, 0})},
                  {400, 10},
                  fw::PhysicalPosition{250, 462}},
        PlaceCase{"CursorOutsideEveryMonitor", {kRight}, {5000, 5000}, std::nullopt},
        PlaceCase{"ZeroScale", {fake::make_monitor(1920, 1040, 0)}, {1, 1}, std::nullopt},
        PlaceCase{"NegativeScale", {fake::make_monitor(1920, 1040, -1)}, {1, 1}, std::nullopt},
        PlaceCase{"NanScale",
                  {fake::make_monitor(1920, 1040, std::numeric_limits<double>::quiet_NaN())},
                  {1, 1},
                  std::nullopt},
        PlaceCase{"InfiniteScale",
                  {fake::make_monitor(1920, 1040, std::numeric_limits<double>::infinity())},
                  {1, 1},
                  std::nullopt}),
    [](const auto& info) { return info.param.name; });

TEST_F(CaptureWindow, FailedBuildShowsNothingAndTheNextOpeningTriesAgain) {
  shell.platform.window_error = fw::Error::make(fw::errc::kPlatform, "no web view");
  open();
  EXPECT_EQ(capture(), nullptr);
  EXPECT_TRUE(pending().has_value());  // the grab ran before the build
  shell.platform.window_error.reset();
  // With the error cleared, a second open builds and shows the window, so the failed build left
  // nothing that blocks a retry.
  open();
  ASSERT_NE(capture(), nullptr);
  EXPECT_TRUE(capture()->visible);
}

}  // namespace
}  // namespace hm
