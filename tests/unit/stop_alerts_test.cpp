/*
 * Checks the stop-time reminders. `check_stop_alerts` reads the reported stop time from `Presence`
 * and compares it with the virtual clock's local time. It shows at most one notification per
 * check, either a lead reminder before the stop or a stop reminder after it. It records the date
 * and which reminders fired in the desktop preferences and in `StopAlertFlag`. `start_stop_alerts`
 * repeats the check on the virtual clock. `on_notification_activated` brings the main window
 * forward and may send `open-shutdown` to the page. The fixture skips setup, so checks run only
 * when a test calls them, except in the loop test.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <chrono>
#include <csignal>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "framework/guarded.h"
#include "main/desktop_prefs.h"
#include "main/presence.h"
#include "shell_harness.h"
#include "stop_alerts/stop_alert_flag.h"
#include "stop_alerts/stop_alerts.h"

namespace hm {
namespace {

using namespace std::chrono_literals;
using test::ShellHarness;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// The values returned by `check_at`; `kNone`, the empty string, means the check showed nothing.
constexpr const char* kThirty = "30";
constexpr const char* kStop = "stop";
constexpr const char* kNone = "";

// A time of day on the test's first date (2026-12-14) or `day` days later.
struct At {
  unsigned hour;
  unsigned minute;
  // Days after the first test date, added to the day of the month; the tests only use 0 or 1, so
  // the month never rolls over.
  unsigned day = 0;
};

fw::LocalTime local(At at) {
  return fw::LocalTime{2026, 12, 14 + at.day, at.hour, at.minute};
}

// The shell's states, the main window and the reminders switched on; no setup, so no loop runs
// unless a test starts it.
class StopAlerts : public ::testing::Test {
 protected:
  void SetUp() override {
    shell.build();
    // Both states must be managed before any check, because `check_stop_alerts` and `last_flag`
    // read them through `try_state`.
    app().manage(fw::Guarded<Presence>());
    app().manage(fw::Guarded<StopAlertFlag>());
    main = shell.open_window("main", test::web_page());
    // Reminders are on by default, so most tests only need to report a stop time.
    update_prefs(app(), prefs_change::SetStopReminders{true});
  }
  fw::App& app() { return *shell.app; }
  fake::VirtualClock& clock() { return shell.platform.virtual_clock(); }
  fake::FakeNotifications& service() { return shell.platform.notifications; }

  // The page reports a task with this stop time.
  void report(std::optional<std::string> stop_at,
              std::optional<std::string> label = std::string("Write the report"),
              bool day_closed = false) {
    // All fields are written under one lock, so a running loop never reads a half-written report.
    auto held = app().try_state<fw::Guarded<Presence>>()->lock();
    held->received = true;
    held->stop_at = std::move(stop_at);
    held->now = std::move(label);
    held->day_closed = day_closed;
  }
  // One check at `at`; which reminder it showed: kThirty, kStop or kNone.
  std::string check_at(At at) {
    clock().set_local_time(local(at));
    // Counting before and after the check tells whether this check showed something. More than one
    // new notification fails the expectation.
    const size_t before = service().shown().size();
    check_stop_alerts(app());
    const auto shown = service().shown();
    if (shown.size() == before) return kNone;
    EXPECT_EQ(shown.size(), before + 1);
    // Only the title tells the two kinds apart; any other new title counts as the lead reminder.
    return shown.back().title == "Time to stop" ? kStop : kThirty;
  }
  std::optional<bool> last_flag() {
    // Empty until a reminder has been recorded; then it is true after a stop reminder and false
    // after a lead reminder.
    return app().try_state<fw::Guarded<StopAlertFlag>>()->copy()->stop;
  }

  ShellHarness shell;
  fake::FakeWindow* main = nullptr;
};

// ---- The windows ----

struct Step {
  At at;
  const char* shows;
};
struct WindowCase {
  const char* name;
  const char* stop_at;
  std::vector<Step> steps;
};
void PrintTo(const WindowCase& c, std::ostream* os) {
  *os << c.name;
}

class ReminderWindows : public StopAlerts, public ::testing::WithParamInterface<WindowCase> {};

// The steps run in order on one fixture, so an earlier firing suppresses later ones. For example,
// in Stop1730 the check at 17:15 shows nothing because the lead already fired at 17:00, while
// Stop1730LastMinutes fires at 17:15.
TEST_P(ReminderWindows, FireOnceEachWithinTheirInclusiveBounds) {
  report(GetParam().stop_at);
  for (const Step& step : GetParam().steps) {
    SCOPED_TRACE(std::to_string(step.at.day) + "d " + std::to_string(step.at.hour) + ":" +
                 std::to_string(step.at.minute));
    EXPECT_EQ(check_at(step.at), step.shows);
  }
}

// For a stop at 17:30, the lead window runs from 17:00 to 17:15 and the stop window from 17:30 to
// 17:45, both inclusive. For 00:20 the lead would fall on the day before, so only the stop window
// from 00:20 to 00:35 exists. At 23:55 the stop window ends at midnight instead of wrapping into
// the next date. A one-digit hour, hour 24, minute 60 or seconds make the stop time fail, so
// nothing fires.
INSTANTIATE_TEST_SUITE_P(
    Table, ReminderWindows,
    ::testing::Values(
        WindowCase{"Stop1730",
                   "17:30",
                   {{{16, 59}, kNone},
                    {{17, 0}, kThirty},
                    {{17, 15}, kNone},
                    {{17, 29}, kNone},
                    {{17, 30}, kStop},
                    {{17, 45}, kNone}}},
        WindowCase{"Stop1730LastMinutes", "17:30", {{{17, 15}, kThirty}, {{17, 45}, kStop}}},
        WindowCase{"Stop1730PastTheLead", "17:30", {{{17, 16}, kNone}, {{17, 46}, kNone}}},
        WindowCase{"Stop1730StartedAt1720", "17:30", {{{17, 20}, kNone}, {{17, 30}, kStop}}},
        WindowCase{"Stop1730StartedAt1750", "17:30", {{{17, 50}, kNone}, {{23, 59}, kNone}}},
        WindowCase{
            "Stop1730NextDateFiresAgain",
            "17:30",
            {{{17, 0}, kThirty}, {{17, 30}, kStop}, {{17, 0, 1}, kThirty}, {{17, 30, 1}, kStop}}},
        WindowCase{"Stop0030HasItsLead", "00:30", {{{0, 0}, kThirty}, {{0, 30}, kStop}}},
        WindowCase{"Stop0020HasNoLead",
                   "00:20",
                   {{{0, 0}, kNone}, {{0, 5}, kNone}, {{0, 19}, kNone}, {{0, 20}, kStop}}},
        WindowCase{"Stop0020EndsAt0035", "00:20", {{{0, 35}, kStop}}},
        WindowCase{"Stop0020PastItsEnd", "00:20", {{{0, 36}, kNone}}},
        WindowCase{"Stop2355EndsAtMidnight",
                   "23:55",
                   {{{23, 54}, kNone}, {{23, 59}, kStop}, {{0, 0, 1}, kNone}, {{0, 10, 1}, kNone}}},
        WindowCase{"Stop2355DoesNotWrap", "23:55", {{{0, 5, 1}, kNone}}},
        WindowCase{"StopWithOneHourDigit", "7:30", {{{7, 30}, kNone}, {{7, 0}, kNone}}},
        WindowCase{"StopAtHour24", "24:00", {{{0, 0}, kNone}, {{23, 45}, kNone}}},
        WindowCase{"StopAtMinute60", "17:60", {{{18, 0}, kNone}, {{17, 45}, kNone}}},
        WindowCase{"StopWithSeconds", "17:30:00", {{{17, 30}, kNone}}}),
    [](const auto& info) { return std::string(info.param.name); });

// Each condition is tested on its own: reminders switched off, no report received, a closed day,
// and no stop time.
TEST_F(StopAlerts, NothingFiresWhileSwitchedOffUnreportedOrClosed) {
  update_prefs(app(), prefs_change::SetStopReminders{false});
  report("17:30");
  EXPECT_EQ(check_at({17, 30}), kNone);

  update_prefs(app(), prefs_change::SetStopReminders{true});
  app().try_state<fw::Guarded<Presence>>()->lock()->received = false;
  EXPECT_EQ(check_at({17, 30}), kNone);

  report("17:30", "Write the report", /*day_closed=*/true);
  EXPECT_EQ(check_at({17, 30}), kNone);
  // A closed day shows nothing and also leaves the date unset in the preferences.
  EXPECT_FALSE(load_prefs(app()).stop_alerts_day.has_value());

  report(std::nullopt);
  EXPECT_EQ(check_at({17, 30}), kNone);
}

// ---- Texts and flags ----

TEST_F(StopAlerts, TextsFollowTheTaskAndTheStopTime) {
  report("17:30");
  check_at({17, 0});
  report("17:30", std::nullopt);
  check_at({17, 0, 1});
  report("09:05");
  // 09:20 is the last minute of the stop window for 09:05, and the body gives the time without a
  // leading zero.
  check_at({9, 20, 1});
  const auto shown = service().shown();
  ASSERT_EQ(shown.size(), 3u);
  EXPECT_EQ(shown[0].title, "30 minutes to your stop");
  EXPECT_EQ(shown[0].body, "Write the report");
  EXPECT_EQ(shown[1].title, "30 minutes to your stop");
  EXPECT_EQ(shown[1].body, "Time to start wrapping up.");
  EXPECT_EQ(shown[2].title, "Time to stop");
  EXPECT_EQ(shown[2].body, "9:05 am. Close the day when you're ready.");
}

TEST_F(StopAlerts, FlagsFollowTheDateAndTheLastReminder) {
  report("17:30");
  EXPECT_FALSE(last_flag().has_value());
  check_at({17, 0});
  DesktopPrefs prefs = load_prefs(app());
  EXPECT_EQ(prefs.stop_alerts_day, "2026-12-14");
  EXPECT_TRUE(prefs.stop_alerts_fired_30m);
  EXPECT_FALSE(prefs.stop_alerts_fired_stop);
  EXPECT_EQ(last_flag(), false);

  check_at({17, 30});
  prefs = load_prefs(app());
  EXPECT_TRUE(prefs.stop_alerts_fired_30m);
  EXPECT_TRUE(prefs.stop_alerts_fired_stop);
  EXPECT_EQ(last_flag(), true);

  // Midnight changes nothing; the next date's first reminder resets both flags.
  EXPECT_EQ(check_at({0, 0, 1}), kNone);
  EXPECT_EQ(load_prefs(app()).stop_alerts_day, "2026-12-14");
  // 17:01 on the next date falls inside the lead window, so this reminder resets both flags and
  // moves the date forward.
  check_at({17, 1, 1});
  prefs = load_prefs(app());
  EXPECT_EQ(prefs.stop_alerts_day, "2026-12-15");
  EXPECT_TRUE(prefs.stop_alerts_fired_30m);
  EXPECT_FALSE(prefs.stop_alerts_fired_stop);
  EXPECT_EQ(last_flag(), false);
}

TEST_F(StopAlerts, AStopTimeMovedAfterTheLeadReminderGetsOnlyItsStopReminder) {
  report("17:30");
  EXPECT_EQ(check_at({17, 0}), kThirty);
  report("18:30");
  // The lead flag is already set for this date, so the moved stop time's lead window at 18:00
  // stays silent.
  EXPECT_EQ(check_at({18, 0}), kNone);
  EXPECT_EQ(check_at({18, 15}), kNone);
  EXPECT_EQ(check_at({18, 30}), kStop);
}

TEST_F(StopAlerts, ARestartOnTheSameDateKeepsWhatFired) {
  // What the previous run left in the file.
  update_prefs(app(), prefs_change::RecordStopAlerts{"2026-12-14", true, false});
  report("17:30");
  EXPECT_EQ(check_at({17, 5}), kNone);
  EXPECT_EQ(check_at({17, 30}), kStop);

  // Flags of an earlier date count for nothing.
  update_prefs(app(), prefs_change::RecordStopAlerts{"2026-12-13", true, true});
  // 17:31 is still inside the stop window. Because the stored date differs, the earlier flags are
  // ignored and the stop reminder fires again.
  EXPECT_EQ(check_at({17, 31}), kStop);
}

TEST_F(StopAlerts, AReminderThatCannotBeShownStillCountsAsFired) {
  // The notification service fails to show, yet the lead counts as fired: the flag is saved and
  // the later check at 17:05 stays silent.
  service().fail_with(fw::unavailable("notifications"));
  report("17:30");
  EXPECT_EQ(check_at({17, 0}), kNone);
  EXPECT_TRUE(load_prefs(app()).stop_alerts_fired_30m);
  EXPECT_EQ(last_flag(), false);
  service().fail_with(std::nullopt);
  EXPECT_EQ(check_at({17, 5}), kNone);
}

// Writes beyond one byte fail while it lives (files already written stay readable).
class DiskThatRefusesWrites {
 public:
  // Sets the soft file-size limit to one byte and ignores `SIGXFSZ`, so a larger write fails with
  // an error instead of ending the process. The destructor restores both the limit and the old
  // handler.
  DiskThatRefusesWrites() {
    getrlimit(RLIMIT_FSIZE, &saved_);
    old_handler_ = std::signal(SIGXFSZ, SIG_IGN);
    rlimit tiny = saved_;
    tiny.rlim_cur = 1;
    setrlimit(RLIMIT_FSIZE, &tiny);
  }
  ~DiskThatRefusesWrites() {
    setrlimit(RLIMIT_FSIZE, &saved_);
    std::signal(SIGXFSZ, old_handler_);
  }

 private:
  rlimit saved_{};
  void (*old_handler_)(int) = nullptr;
};

// While writes fail, nothing records that a reminder fired, so it shows at 17:00 and again at
// 17:01. Once writes work, 17:02 shows it and saves the flags, so 17:03 is silent.
TEST_F(StopAlerts, FlagsThatCannotBeSavedLetTheReminderComeAgainAtEveryCheck) {
  report("17:30");
  {
    DiskThatRefusesWrites disk;
    EXPECT_EQ(check_at({17, 0}), kThirty);
    EXPECT_EQ(check_at({17, 1}), kThirty);
  }
  const DesktopPrefs prefs = load_prefs(app());
  // The setting written in `SetUp` is still readable, and no date was saved while writes failed.
  EXPECT_TRUE(prefs.stop_reminders_enabled);
  EXPECT_FALSE(prefs.stop_alerts_day.has_value());
  EXPECT_EQ(check_at({17, 2}), kThirty);
  EXPECT_EQ(check_at({17, 3}), kNone);
}

// ---- The loop ----

TEST_F(StopAlerts, LoopChecksAtOnceThenEvery30sAndCatchesUpMissedTicks) {
  report("17:30");
  clock().set_local_time(local({16, 59}));
  start_stop_alerts(app());
  // The loop sleeping on the clock proves that its first check at 16:59 has already run and shown
  // nothing.
  ASSERT_TRUE(clock().wait_for_sleepers(1));  // the first check ran before the first wait
  EXPECT_THAT(service().shown(), IsEmpty());

  // The loop shows notifications on its own thread, so the test polls the count with a five-second
  // limit.
  auto wait_for_shown = [&](size_t n) {
    const auto give_up = std::chrono::steady_clock::now() + 5s;
    while (service().shown().size() < n && std::chrono::steady_clock::now() < give_up)
      std::this_thread::yield();
    return service().shown().size();
  };
  clock().advance(60s);  // 17:00: two ticks due, the first shows the reminder
  EXPECT_EQ(wait_for_shown(1), 1u);
  ASSERT_TRUE(clock().wait_for_sleepers(1));
  // Thirty minutes at one tick every 30 seconds gives 60 due ticks. Only one stop reminder
  // appears, because it fires once per date.
  clock().advance(30min);  // 17:30: sixty ticks due at once, one reminder
  EXPECT_EQ(wait_for_shown(2), 2u);
  ASSERT_TRUE(clock().wait_for_sleepers(1));
  // Checked again after the loop sleeps, so no catch-up tick added a third notification.
  EXPECT_EQ(service().shown().size(), 2u);
}

// ---- Activation ----

struct ActivationCase {
  const char* name;
  // The flag set before the activation: true after a stop reminder, false after a lead reminder,
  // empty before any reminder.
  std::optional<bool> last_shown_stop;  // StopAlertFlag
  const char* action;
  bool open_shutdown;
};
void PrintTo(const ActivationCase& c, std::ostream* os) {
  *os << c.name;
}

class Activation : public StopAlerts, public ::testing::WithParamInterface<ActivationCase> {};

TEST_P(Activation, BringsMainForwardAndAfterAStopReminderOpensTheShutdown) {
  // The page must listen for `open-shutdown`, or a sent event would not reach `delivered`.
  ASSERT_TRUE(
      shell.call("main", test::web_page(), "plugin:event|listen", {{"event", "open-shutdown"}}).ok);
  app().try_state<fw::Guarded<StopAlertFlag>>()->lock()->stop = GetParam().last_shown_stop;
  // A hidden, minimized window needs all of show, unminimize and focus.
  main->visible = false;
  main->minimized = true;

  on_notification_activated(app(), GetParam().action);

  std::vector<std::string> log = {"show", "unminimize", "focus"};
  std::vector<std::pair<std::string, fw::Json>> delivered;
  // Only a plain "tap" after a stop reminder opens the shutdown; the "open" action does not.
  if (GetParam().open_shutdown) {
    log.push_back("event open-shutdown");
    delivered.emplace_back("open-shutdown", nullptr);
  }
  EXPECT_EQ(main->log, log);
  EXPECT_EQ(main->delivered, delivered);
  // Activation only reads the flag, so a second click behaves the same way.
  EXPECT_EQ(last_flag(), GetParam().last_shown_stop);  // the flag keeps its value
}

INSTANTIATE_TEST_SUITE_P(
    Table, Activation,
    ::testing::Values(ActivationCase{"ClickAfterStopReminder", true, "tap", true},
                      ActivationCase{"ClickAfterLeadReminder", false, "tap", false},
                      ActivationCase{"ClickBeforeAnyReminder", std::nullopt, "tap", false},
                      ActivationCase{"ButtonAfterStopReminder", true, "open", false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(StopAlerts, AClickOnAShownReminderReachesTheListenerAndWithoutMainDoesNothing) {
  ASSERT_TRUE(
      shell.call("main", test::web_page(), "plugin:event|listen", {{"event", "open-shutdown"}}).ok);
  std::vector<std::string> heard;
  (*app().state<fw::NotificationFacility>())->add_activation_listener([&](const std::string& id) {
    heard.push_back(id);
    on_notification_activated(app(), id);
  });
  report("17:30");
  check_at({17, 0});
  check_at({17, 30});
  // Index 0 is the lead reminder. The shutdown still opens because the flag records the most
  // recent reminder, which was the stop reminder.
  ASSERT_TRUE(service().activate(0, "tap"));  // the lead reminder, after the stop reminder
  EXPECT_THAT(heard, ElementsAre("tap"));
  EXPECT_EQ(main->delivered.size(), 1u);

  // After the main window is destroyed, activation finds no window and must not create one.
  main->raise(fw::WindowEvent{fw::WindowEvent::Kind::kDestroyed});
  on_notification_activated(app(), "tap");
  EXPECT_FALSE(app().get_window("main").has_value());
}

}  // namespace
}  // namespace hm
