/*
 * Tests the shell's command handlers end to end through a ShellHarness that runs the app over a
 * fake platform with a virtual clock. The Commands fixture starts the harness before each test and
 * sends each call as if from a window label, with the page that label belongs to. Results are
 * checked both in the reply and in app state read directly: SessionFlags, the guarded Presence,
 * PendingCapture and PageHeartbeat. Table-driven suites derive from Commands. Their rejection rows
 * prove nothing ran by showing empty fake-window logs, an unchanged tray title and unchanged state
 * copies.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "framework/core_commands.h"
#include "framework/guarded.h"
#include "main/capture_context.h"
#include "main/page_heartbeat.h"
#include "main/pending_capture.h"
#include "main/presence.h"
#include "main/session_flags.h"
#include "shell_harness.h"

namespace hm {
namespace {

using test::ShellHarness;
using ::testing::HasSubstr;

// Each test gets its own ShellHarness. After SetUp the tests find a "main" window and a
// "main-tray" tray without opening them, so starting the harness provides both.
class Commands : public ::testing::Test {
 protected:
  void SetUp() override { shell.start(); }

  // Parses args_json as-is, so "[]", "5" or "null" reach the handler as that JSON value rather
  // than as an object. "now-pill" calls carry kPillPage; every other label carries
  // test::web_page().
  fw::Reply call(const std::string& label, const std::string& command,
                 const std::string& args_json = "{}") {
    const std::string page = label == "now-pill" ? test::kPillPage : test::web_page();
    return shell.call(label, page, command, fw::Json::parse(args_json));
  }
  // The page of `label` listens to `event`.
  void listen(const std::string& label, const std::string& event) {
    const std::string page = label == "now-pill" ? test::kPillPage : test::web_page();
    // Uses the same plugin command a page uses to subscribe. The ASSERT ends only this helper on
    // failure; the calling test goes on unless it checks for a fatal failure.
    auto reply = shell.call(label, page, "plugin:event|listen", {{"event", event}});
    ASSERT_TRUE(reply.ok) << reply.error;
  }
  // The window must already exist; the returned pointer is dereferenced without a check.
  fake::FakeWindow& window(const std::string& label) { return *shell.platform.window(label); }
  // Tells whether a set-presence body ran. The argument tests use it to prove a rejected report
  // never reached the handler.
  bool reported() { return shell.app->try_state<SessionFlags>()->presence_reported.load(); }
  // Writes the capture under the Guarded lock, so capture-context has something to report without
  // running a grab.
  void set_pending(CaptureResult capture) {
    shell.app->try_state<fw::Guarded<PendingCapture>>()->lock()->capture = std::move(capture);
  }

  ShellHarness shell;
};

// ---- Names ----

TEST_F(Commands, OnlyTheExactNamesAreHandled) {
  // Each name is a real command name changed by case, a leading or trailing space, one letter too
  // few or too many, or an underscore, or is not a command at all. handle_invoke must return false
  // and leave the responder unanswered.
  for (const char* name : {"Pill-done", "pill-done ", " pill-done", "pill-don", "pill-donee",
                           "PAGE-ALIVE", "capture_done", "presence"}) {
    SCOPED_TRACE(name);
    std::optional<fw::Reply> reply;
    // The responder records any reply, so replied() can show that nothing answered.
    fw::Responder responder([&reply](fw::Reply r) { reply = std::move(r); });
    // Sent from main with a default PageOrigin and an empty object, so only the name decides
    // whether it is handled.
    fw::InvokeRequest request{"main", "main", fw::PageOrigin{}, name, fw::Json::object()};
    EXPECT_FALSE(handle_invoke(*shell.app, request, responder));
    EXPECT_FALSE(responder.replied());
    responder.resolve(nullptr);  // settle it before it goes
  }
}

// ---- Argument kinds ----

struct ArgCase {
  // Used both as the generated test name and by PrintTo.
  const char* name;
  const char* command;
  const char* args;
  const char* rejected_key;  // nullptr: accepted
};
// Makes gtest print only the row name for a failing parameter instead of its raw bytes.
void PrintTo(const ArgCase& c, std::ostream* os) {
  *os << c.name;
}

class ArgumentKinds : public Commands, public ::testing::WithParamInterface<ArgCase> {};

// A capture window is opened first so that a capture-done body that ran would leave a hide in its
// log. Accepted rows check only that the reply is ok.
TEST_P(ArgumentKinds, AcceptOrRejectBeforeTheBodyRuns) {
  const ArgCase& c = GetParam();
  fake::FakeWindow* capture = shell.open_window("capture", test::web_page("/capture"));
  auto reply = call("main", c.command, c.args);
  if (c.rejected_key == nullptr) {
    EXPECT_TRUE(reply.ok) << reply.error;
    return;
  }
  ASSERT_FALSE(reply.ok);
  // The message names one key in backticks and the command it was sent to.
  EXPECT_THAT(reply.error, HasSubstr(std::string("invalid args `") + c.rejected_key +
                                     "` for command `" + c.command + "`"));
  // Nothing ran: no report, nothing hidden or focused.
  EXPECT_FALSE(reported());
  EXPECT_TRUE(capture->log.empty());
  EXPECT_TRUE(window("main").log.empty());
}

// id takes any integer in the signed 64-bit range, from -9223372036854775808 to
// 9223372036854775807. 3.0, 1e3 and values one past either end are refused even though they look
// whole. Null reads as absent and unknown keys are skipped. In FirstBadArgumentNamed both now and
// id are wrong, yet id is named, so id is checked before now whatever their order in the text. For
// capture-done, saved must be a boolean and is not optional; detail may be null.
INSTANTIATE_TEST_SUITE_P(
    Table, ArgumentKinds,
    ::testing::Values(
        ArgCase{"EmptyObject", "set-presence", "{}", nullptr},
        ArgCase{"EveryArgument", "set-presence",
                R"({"id":7,"now":"Write","stopAt":"17:30","status":"scheduled","dayClosed":false})",
                nullptr},
        ArgCase{"NullsReadAsNone", "set-presence",
                R"({"id":null,"now":null,"stopAt":null,"status":null,"dayClosed":null})", nullptr},
        ArgCase{"NegativeId", "set-presence", R"({"id":-5})", nullptr},
        ArgCase{"LargestId", "set-presence", R"({"id":9223372036854775807})", nullptr},
        ArgCase{"SmallestId", "set-presence", R"({"id":-9223372036854775808})", nullptr},
        ArgCase{"UnreadKeysIgnored", "set-presence", R"({"extra":[1],"id":1})", nullptr},
        ArgCase{"IdWithFraction", "set-presence", R"({"id":3.0})", "id"},
        ArgCase{"IdWithExponent", "set-presence", R"({"id":1e3})", "id"},
        ArgCase{"IdAboveRange", "set-presence", R"({"id":9223372036854775808})", "id"},
        ArgCase{"IdBelowRange", "set-presence", R"({"id":-9223372036854775809})", "id"},
        ArgCase{"IdAsString", "set-presence", R"({"id":"3"})", "id"},
        ArgCase{"IdAsBoolean", "set-presence", R"({"id":true})", "id"},
        ArgCase{"NowAsNumber", "set-presence", R"({"now":5})", "now"},
        ArgCase{"StopAtAsObject", "set-presence", R"({"stopAt":{}})", "stopAt"},
        ArgCase{"StatusAsList", "set-presence", R"({"status":["scheduled"]})", "status"},
        ArgCase{"DayClosedAsString", "set-presence", R"({"dayClosed":"true"})", "dayClosed"},
        ArgCase{"DayClosedAsNumber", "set-presence", R"({"dayClosed":1})", "dayClosed"},
        ArgCase{"FirstBadArgumentNamed", "set-presence", R"({"now":1,"id":"x"})", "id"},
        ArgCase{"SavedAbsent", "capture-done", R"({"detail":"x"})", "saved"},
        ArgCase{"SavedNull", "capture-done", R"({"saved":null})", "saved"},
        ArgCase{"SavedAsString", "capture-done", R"({"saved":"true"})", "saved"},
        ArgCase{"SavedAsNumber", "capture-done", R"({"saved":1})", "saved"},
        ArgCase{"DetailAsNumber", "capture-done", R"({"saved":false,"detail":5})", "detail"},
        ArgCase{"SavedWithExtraKey", "capture-done", R"({"saved":true,"extra":1})", nullptr},
        ArgCase{"SavedWithNullDetail", "capture-done", R"({"saved":false,"detail":null})",
                nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

// Arguments that are not an object are no arguments to read: the call is rejected whole, even
// by a command that reads none.
struct ShapeCase {
  const char* name;
  // The label the call comes from, so pill-done is sent from the pill's own page.
  const char* window;
  const char* command;
  const char* args;
};
void PrintTo(const ShapeCase& c, std::ostream* os) {
  *os << c.name;
}

class ArgumentsNotAnObject : public Commands, public ::testing::WithParamInterface<ShapeCase> {};

TEST_P(ArgumentsNotAnObject, AreRejectedBeforeTheBodyRuns) {
  const ShapeCase& c = GetParam();
  fake::FakeTray& tray = *shell.platform.tray("main-tray");
  // Stores a task first, so an unchanged Presence and tray title show that a rejected call did not
  // clear or rewrite them.
  ASSERT_TRUE(call("main", "set-presence", R"({"id":7,"now":"Write report"})").ok);
  const std::string title = tray.config.title;
  shell.open_window("now-pill", test::kPillPage);
  fake::FakeWindow* capture = shell.open_window("capture", test::web_page("/capture"));
  const auto before = shell.app->try_state<fw::Guarded<Presence>>()->copy();
  const auto beat = shell.app->try_state<fw::Guarded<PageHeartbeat>>()->copy();
  // Moves the clock 5 s, so a page-alive body that ran would stamp a heartbeat different from the
  // copy taken above.
  shell.platform.virtual_clock().advance(std::chrono::seconds(5));

  auto reply = call(c.window, c.command, c.args);
  ASSERT_FALSE(reply.ok);
  // A wrong shape names no key; the whole argument value is refused.
  EXPECT_EQ(reply.error,
            std::string("invalid args for command `") + c.command + "`: expected a JSON object");
  // Nothing ran: the task, the tray, the heartbeat and the windows are as they were.
  EXPECT_TRUE(*shell.app->try_state<fw::Guarded<Presence>>()->copy() == *before);
  EXPECT_EQ(tray.config.title, title);
  EXPECT_EQ(shell.app->try_state<fw::Guarded<PageHeartbeat>>()->copy()->last_heartbeat,
            beat->last_heartbeat);
  EXPECT_TRUE(capture->log.empty());
  EXPECT_TRUE(window("main").log.empty());
}

// page-alive and pill-done read no arguments, yet a non-object still rejects them, as does a list
// holding a valid object for capture-done.
INSTANTIATE_TEST_SUITE_P(
    Table, ArgumentsNotAnObject,
    ::testing::Values(ShapeCase{"SetPresenceList", "main", "set-presence", "[]"},
                      ShapeCase{"SetPresenceText", "main", "set-presence", R"("x")"},
                      ShapeCase{"SetPresenceNumber", "main", "set-presence", "5"},
                      ShapeCase{"SetPresenceTrue", "main", "set-presence", "true"},
                      ShapeCase{"SetPresenceNull", "main", "set-presence", "null"},
                      ShapeCase{"CaptureDoneList", "main", "capture-done", R"([{"saved":true}])"},
                      ShapeCase{"PageAliveNull", "main", "page-alive", "null"},
                      ShapeCase{"PillDoneList", "now-pill", "pill-done", "[]"}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- set-presence ----

struct ReportCase {
  const char* name;
  const char* args;
  Presence stored;  // received is always true afterwards
};
void PrintTo(const ReportCase& c, std::ostream* os) {
  *os << c.name;
}

class Reports : public Commands, public ::testing::WithParamInterface<ReportCase> {};

// The handler sets received on every stored report, so the row's expected value gets it added
// before the whole Presence is compared.
TEST_P(Reports, AreCleanedBeforeTheyAreStored) {
  ASSERT_TRUE(call("main", "set-presence", GetParam().args).ok);
  Presence expected = GetParam().stored;
  expected.received = true;
  EXPECT_EQ(shell.app->try_state<fw::Guarded<Presence>>()->copy(), expected);
}

// Only the first four fields and day_closed vary between rows; the fifth field is always nullopt,
// the sixth 0 and the last false.
Presence stored(std::optional<int64_t> id, std::optional<std::string> now,
                std::optional<std::string> stop_at, std::optional<std::string> status,
                bool day_closed = false) {
  return Presence{id, now, stop_at, status, std::nullopt, 0, day_closed, false};
}

// A whitespace-only title clears id, now and status but keeps a valid stop time. Titles are
// trimmed of tabs and newlines, and the zero-width space is removed. Status matching is
// case-sensitive, so "In_progress" becomes "proposed", as does a missing status when a task is
// present. With no task the status stays empty. Stop times need a two-digit hour: "09:30" is kept
// and "9:30" dropped.
INSTANTIATE_TEST_SUITE_P(
    Table, Reports,
    ::testing::Values(
        ReportCase{"EmptyReport", "{}",
                   stored(std::nullopt, std::nullopt, std::nullopt, std::nullopt)},
        ReportCase{"FullReport",
                   R"({"id":7,"now":"Write report","stopAt":"17:30","status":"in_progress"})",
                   stored(7, "Write report", "17:30", "in_progress")},
        ReportCase{"BlankTitleClearsTheTaskButKeepsTheStopTime",
                   R"({"id":7,"now":"   ","stopAt":"09:30","status":"scheduled"})",
                   stored(std::nullopt, std::nullopt, "09:30", std::nullopt)},
        ReportCase{"TitleCleaned", "{\"id\":1,\"now\":\"\\tWrite\\u200b report\\n\"}",
                   stored(1, "Write report", std::nullopt, "proposed")},
        ReportCase{"UnknownStatusIsProposed", R"({"id":1,"now":"A","status":"In_progress"})",
                   stored(1, "A", std::nullopt, "proposed")},
        ReportCase{"InvalidStopTimeDropped", R"({"id":1,"now":"A","stopAt":"9:30"})",
                   stored(1, "A", std::nullopt, "proposed")},
        ReportCase{"DayClosed", R"({"dayClosed":true})",
                   stored(std::nullopt, std::nullopt, std::nullopt, std::nullopt, true)}),
    [](const auto& info) { return std::string(info.param.name); });

// A 24-hour "17:30" is shown as "5:30 pm", joined to the title with a middle dot. Sending the same
// report again, or one that changes only dayClosed, adds nothing to tray.log. dayClosed is still
// stored, though.
TEST_F(Commands, AReportedTaskShowsInTheTrayAndAnUnchangedOneCostsNoRebuild) {
  fake::FakeTray& tray = *shell.platform.tray("main-tray");
  const char* report = R"({"id":7,"now":"Write report","stopAt":"17:30"})";
  ASSERT_TRUE(call("main", "set-presence", report).ok);
  EXPECT_EQ(tray.config.tooltip, "Now: Write report \u00B7 stops 5:30 pm");
  EXPECT_EQ(tray.config.title, "Write report \u00B7 5:30 pm");
  EXPECT_EQ(tray.config.menu.items[0].text, "Now: Write report");
  // Counts tray log entries after the first report, so later identical reports can be shown to add
  // none.
  const size_t rebuilds = tray.log.size();
  ASSERT_TRUE(call("main", "set-presence", report).ok);
  ASSERT_TRUE(call("main", "set-presence",
                   R"({"id":7,"now":"Write report","stopAt":"17:30","dayClosed":true})")
                  .ok);
  EXPECT_EQ(tray.log.size(), rebuilds);
  EXPECT_TRUE(shell.app->try_state<fw::Guarded<Presence>>()->copy()->day_closed);
  shell.open_window("now-pill", test::kPillPage);
  // get-presence answers only id, now and stop_at. It uses snake_case and the raw 24-hour time,
  // and omits status and dayClosed.
  EXPECT_EQ(call("now-pill", "get-presence").value.dump(),
            R"({"id":7,"now":"Write report","stop_at":"17:30"})");
}

// ---- capture-done ----

TEST_F(Commands, CaptureDoneNotSavedHidesFocusesAndSendsNothing) {
  fake::FakeWindow* capture = shell.open_window("capture", test::web_page("/capture"));
  listen("main", "capture-saved");
  auto reply = call("capture", "capture-done", R"({"saved":false,"detail":"kept"})");
  ASSERT_TRUE(reply.ok) << reply.error;
  EXPECT_TRUE(reply.value.is_null());
  EXPECT_FALSE(capture->visible);
  EXPECT_EQ(window("main").log, (std::vector<std::string>{"focus"}));
  EXPECT_TRUE(window("main").delivered.empty());
}

// Every page that listens gets the same event name with the detail string as its payload.
TEST_F(Commands, CaptureDoneSavedBroadcastsTheDetailToEveryListeningPage) {
  shell.open_window("capture", test::web_page("/capture"));
  shell.open_window("now-pill", test::kPillPage);
  listen("main", "capture-saved");
  listen("now-pill", "capture-saved");
  ASSERT_TRUE(call("capture", "capture-done", R"({"saved":true,"detail":"Item 12"})").ok);
  const std::pair<std::string, fw::Json> sent{"capture-saved", "Item 12"};
  EXPECT_EQ(window("main").delivered, (std::vector<std::pair<std::string, fw::Json>>{sent}));
  EXPECT_EQ(window("now-pill").delivered, (std::vector<std::pair<std::string, fw::Json>>{sent}));
}

// A missing detail is delivered as a JSON null payload rather than skipped.
TEST_F(Commands, CaptureDoneSavedWithoutDetailSendsNull) {
  shell.open_window("capture", test::web_page("/capture"));
  listen("main", "capture-saved");
  ASSERT_TRUE(call("capture", "capture-done", R"({"saved":true})").ok);
  ASSERT_EQ(window("main").delivered.size(), 1u);
  EXPECT_TRUE(window("main").delivered[0].second.is_null());
}

// With no capture window to hide, the handler still runs. Main's log shows the focus before the
// event, fixing that order.
TEST_F(Commands, CaptureDoneBeforeTheCaptureWindowExistsFocusesAndBroadcasts) {
  listen("main", "capture-saved");
  ASSERT_TRUE(call("main", "capture-done", R"({"saved":true,"detail":"x"})").ok);
  EXPECT_EQ(window("main").log, (std::vector<std::string>{"focus", "event capture-saved"}));
}

// The capture window's hide fails. Its error text is returned unchanged, and main gets neither
// focus nor event, so the hide comes first and a failure stops the rest.
TEST_F(Commands, CaptureDoneWhoseHideFailsRepliesItsTextAndStops) {
  fake::FakeWindow* capture = shell.open_window("capture", test::web_page("/capture"));
  listen("main", "capture-saved");
  capture->fail_next = fw::Error::make(fw::errc::kPlatform, "the window manager said no");
  auto reply = call("capture", "capture-done", R"({"saved":true})");
  ASSERT_FALSE(reply.ok);
  EXPECT_EQ(reply.error, "the window manager said no");
  EXPECT_TRUE(window("main").log.empty());
  EXPECT_TRUE(window("main").delivered.empty());
}

// Destroying main through its window event removes it from the app. capture-done still hides the
// capture window and replies ok, but sends nothing, not even to the capture page that listens.
TEST_F(Commands, CaptureDoneWithoutMainWindowRepliesNullAndSendsNothing) {
  fake::FakeWindow* capture = shell.open_window("capture", test::web_page("/capture"));
  listen("capture", "capture-saved");
  fw::WindowEvent destroyed(fw::WindowEvent::Kind::kDestroyed);
  shell.app->get_window("main")->core()->on_window_event(destroyed);
  ASSERT_FALSE(shell.app->get_window("main").has_value());
  auto reply = call("capture", "capture-done", R"({"saved":true,"detail":"x"})");
  ASSERT_TRUE(reply.ok) << reply.error;
  EXPECT_FALSE(capture->visible);
  EXPECT_TRUE(capture->delivered.empty());
}

// The pill's delivery fails, so the reply carries that text. Main's focus is already in its log
// because focus happens before the broadcast.
TEST_F(Commands, CaptureDoneWhoseSendFailsRepliesItsTextAfterFocusing) {
  shell.open_window("capture", test::web_page("/capture"));
  fake::FakeWindow* pill = shell.open_window("now-pill", test::kPillPage);
  listen("now-pill", "capture-saved");
  pill->fail_next = fw::Error::make(fw::errc::kPlatform, "the page is gone");
  auto reply = call("capture", "capture-done", R"({"saved":true})");
  ASSERT_FALSE(reply.ok);
  EXPECT_EQ(reply.error, "the page is gone");
  EXPECT_EQ(window("main").log, (std::vector<std::string>{"focus"}));
}

// A failed focus does not stop the handler; the event is still delivered once.
TEST_F(Commands, CaptureDoneIgnoresAFailedFocus) {
  listen("main", "capture-saved");
  window("main").fail_next = fw::Error::make(fw::errc::kPlatform, "no focus");
  ASSERT_TRUE(call("main", "capture-done", R"({"saved":true})").ok);
  EXPECT_EQ(window("main").delivered.size(), 1u);
}

// The main window as the user left it, and what capture-done leaves of it: focus never shows.
struct MainStateCase {
  const char* name;
  bool visible;
  bool minimized;
  // Whether main should end up focused; only a visible, unminimised main does.
  bool focused_after;
};
void PrintTo(const MainStateCase& c, std::ostream* os) {
  *os << c.name;
}

class CaptureDoneFocus : public Commands, public ::testing::WithParamInterface<MainStateCase> {};

// Each row sets main's state directly. capture-done must neither show nor restore main, only focus
// it when it is already on screen.
TEST_P(CaptureDoneFocus, LeavesAHiddenOrMinimisedMainWindowAsItIs) {
  const MainStateCase& c = GetParam();
  shell.open_window("capture", test::web_page("/capture"));
  fake::FakeWindow& main = window("main");
  main.visible = c.visible;
  main.minimized = c.minimized;
  ASSERT_TRUE(call("capture", "capture-done", R"({"saved":false})").ok);
  EXPECT_EQ(main.visible, c.visible);
  EXPECT_EQ(main.minimized, c.minimized);
  EXPECT_EQ(main.focused, c.focused_after);
}

INSTANTIATE_TEST_SUITE_P(Table, CaptureDoneFocus,
                         ::testing::Values(MainStateCase{"OnScreen", true, false, true},
                                           MainStateCase{"Hidden", false, false, false},
                                           MainStateCase{"Minimised", true, true, false},
                                           MainStateCase{"HiddenWhileMinimised", false, true,
                                                         false}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- capture-context ----

TEST_F(Commands, CaptureContextBeforeAnyCaptureHasTheEmptyValues) {
  // Before any grab, the reply has null text, empty source strings, false flags, the fixed version
  // string and the "desktop-hotkey" source.
  auto reply = call("main", "capture-context");
  ASSERT_TRUE(reply.ok) << reply.error;
  EXPECT_EQ(
      reply.value.dump(),
      std::string(R"({"appVersion":"0.1.13","duplicate":false,"hadSelection":false,)") +
          R"("initialText":null,"platform":")" + kCapturePlatform +
          R"(","source":"desktop-hotkey","sourceApp":"","sourceTitle":"","truncated":false})");
  // Pins the platform string this build reports, which the expected JSON above embeds.
  EXPECT_STREQ(kCapturePlatform, "linux");
}

// Stores a 5000-character text marked truncated, yet the reply returns it whole with truncated
// false. Two calls give equal replies, so reading does not consume the pending capture. The reply
// has nine keys in all.
TEST_F(Commands, CaptureContextGivesTheWholeCaptureEveryTime) {
  shell.open_window("capture", test::web_page("/capture"));
  const std::string text(5000, 'a');
  set_pending(CaptureResult{text, /*truncated=*/true, "Editor", "notes.txt", true, true});
  auto first = call("capture", "capture-context");
  auto second = call("capture", "capture-context");
  ASSERT_TRUE(first.ok && second.ok);
  EXPECT_EQ(first.value, second.value);
  EXPECT_EQ(first.value["initialText"], text);
  EXPECT_EQ(first.value["truncated"], false);
  EXPECT_EQ(first.value["sourceApp"], "Editor");
  EXPECT_EQ(first.value["sourceTitle"], "notes.txt");
  EXPECT_EQ(first.value["hadSelection"], true);
  EXPECT_EQ(first.value["duplicate"], true);
  EXPECT_EQ(first.value.size(), 9u);
}

// A grab with no text reports null for initialText but keeps its source app.
TEST_F(Commands, CaptureContextOfAGrabThatCopiedNothingHasNullText) {
  set_pending(CaptureResult{std::nullopt, false, "Browser", "Inbox", false, false});
  auto reply = call("main", "capture-context");
  EXPECT_TRUE(reply.value["initialText"].is_null());
  EXPECT_EQ(reply.value["sourceApp"], "Browser");
}

// An exception thrown while the lock is held leaves the guarded capture unusable. capture-context
// then replies ok with the empty values, not the stored "Editor" capture.
TEST_F(Commands, CaptureContextWithAPoisonedLockHasTheEmptyValues) {
  set_pending(CaptureResult{"text", false, "Editor", "t", true, false});
  auto* pending = shell.app->try_state<fw::Guarded<PendingCapture>>();
  try {
    auto held = pending->lock();
    throw std::runtime_error("a holder failed");
  } catch (const std::runtime_error&) {
  }
  auto reply = call("main", "capture-context");
  ASSERT_TRUE(reply.ok);
  EXPECT_TRUE(reply.value["initialText"].is_null());
  EXPECT_EQ(reply.value["sourceApp"], "");
}

// ---- Event listening: what a page can make the program keep ----

TEST_F(Commands, ADocumentListensToABoundedNumberOfEvents) {
  // Every listen comes from main, so all of them count against the one document loaded there.
  auto listen_to = [this](const std::string& event) {
    return call("main", "plugin:event|listen", fw::Json{{"event", event}}.dump());
  };
  // With a limit of N, this loop adds N-1 "flood" names and capture-saved makes N, so the next new
  // name is the first past the limit.
  for (std::size_t i = 0; i + 1 < fw::kMaxListenedEvents; ++i)
    ASSERT_TRUE(listen_to("flood-" + std::to_string(i)).ok) << i;
  ASSERT_TRUE(listen_to("capture-saved").ok);

  auto refused = listen_to("one-more");
  ASSERT_FALSE(refused.ok);
  EXPECT_THAT(refused.error, HasSubstr("already listens to"));
  // Listening again to a name already held is accepted even at the limit.
  EXPECT_TRUE(listen_to("flood-0").ok) << "a name it listens to costs nothing";
  ASSERT_TRUE(call("main", "capture-done", R"({"saved":true})").ok);
  EXPECT_EQ(window("main").delivered.size(), 1u) << "the names it had still get their events";

  // Committing a new document into main resets its listened names, so a new name fits again.
  window("main").commit(test::web_page());  // a new document starts with none
  EXPECT_TRUE(listen_to("one-more").ok);
}

TEST_F(Commands, EventNamesAreBoundedInLength) {
  // A name of exactly kMaxEventNameBytes bytes is accepted; one byte more is refused. The length
  // check keeps the refusal message under 200 bytes even with a long name.
  const std::string at_limit(fw::kMaxEventNameBytes, 'e');
  EXPECT_TRUE(call("main", "plugin:event|listen", fw::Json{{"event", at_limit}}.dump()).ok);
  auto reply = call("main", "plugin:event|listen", fw::Json{{"event", at_limit + "e"}}.dump());
  ASSERT_FALSE(reply.ok);
  EXPECT_THAT(reply.error, HasSubstr("invalid args `event`"));
  EXPECT_LT(reply.error.size(), 200u) << "the refusal repeats the name";
}

// ---- The other five ----

TEST_F(Commands, PageAliveStampsTheHeartbeat) {
  // Advancing 42 s makes the stamp differ from the start time, so the equality below shows the
  // handler wrote it. Extra arguments are ignored.
  shell.platform.virtual_clock().advance(std::chrono::seconds(42));
  auto reply = call("main", "page-alive", R"({"ignored":true})");
  ASSERT_TRUE(reply.ok);
  EXPECT_TRUE(reply.value.is_null());
  auto beat = shell.app->try_state<fw::Guarded<PageHeartbeat>>()->copy();
  EXPECT_EQ(beat->last_heartbeat, shell.platform.clock().now());
}

TEST_F(Commands, GetPresenceAndPillDoneAnswerThePill) {
  shell.open_window("now-pill", test::kPillPage);
  auto presence = call("now-pill", "get-presence");
  ASSERT_TRUE(presence.ok);
  // Before any report, all three fields are null.
  EXPECT_EQ(presence.value.dump(), R"({"id":null,"now":null,"stop_at":null})");
  auto done = call("now-pill", "pill-done");
  ASSERT_TRUE(done.ok);
  EXPECT_TRUE(done.value.is_null());
}

// Calls handle_invoke directly rather than through the harness. The responder lives in its own
// block, so it is destroyed before the reply is checked, and the reply must already be recorded by
// then.
TEST_F(Commands, CaptureSelectionIsAnsweredWhenItReachesTheHandler) {
  shell.platform.virtual_clock().set_auto_advance(true);  // the grab sleeps on this thread
  std::optional<fw::Reply> reply;
  {
    fw::Responder responder([&reply](fw::Reply r) { reply = std::move(r); });
    fw::InvokeRequest request{"main", "main", fw::PageOrigin{}, "capture-selection",
                              fw::Json::object()};
    EXPECT_TRUE(handle_invoke(*shell.app, request, responder));
  }
  ASSERT_TRUE(reply && reply->ok);
  EXPECT_EQ(reply->value.size(), 6u);
  EXPECT_TRUE(reply->value["text"].is_null());
  EXPECT_EQ(reply->value["hadSelection"], false);
  // value_text pins the exact serialized form: six camelCase keys in this order, with null text
  // and empty source strings when nothing was grabbed.
  EXPECT_EQ(reply->value_text, R"({"text":null,"truncated":false,"sourceApp":"","sourceTitle":"",)"
                               R"("hadSelection":false,"duplicate":false})");
}

}  // namespace
}  // namespace hm
