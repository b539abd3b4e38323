/*
 * Runs capture_selection on a started shell harness whose fake clipboard, key simulator,
 * foreground window and virtual clock record every access with its time. On the clipboard road the
 * grab reads the user's text, writes a sentinel after a 200 ms pause, sends Ctrl+C, reads 180 ms
 * later and, if no copy has arrived, once more 350 ms after that, then puts the user's text back.
 * Other tests cover the roads that send no keys, the blank path when keys fail, clipboard
 * failures, a grab nested inside another, and restore_clipboard alone.
 */
#include "main/selection_grab.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "framework/guarded.h"
#include "main/last_capture.h"
#include "main/shared_clipboard.h"
#include "shell_harness.h"

namespace hm {
namespace {

using std::chrono::milliseconds;
using test::ShellHarness;

// The single line the blank path writes to standard error, compared whole, newline included.
constexpr const char* kBlankLine =
    "[harrowmint] capture-selection: key simulation unavailable; opening blank capture\n";

class SelectionGrab : public ::testing::Test {
 protected:
  void SetUp() override {
    shell.start();
    // With auto-advance the grab's sleeps move the virtual clock forward instead of blocking,
    // which is what makes the read times exact.
    clock().set_auto_advance(true);  // the grab sleeps on this thread
  }
  fake::VirtualClock& clock() { return shell.platform.virtual_clock(); }
  fake::FakeClipboard& clipboard() { return shell.platform.clipboard; }
  fake::FakeKeySimulator& keys() { return shell.platform.keys; }
  CaptureResult grab() { return capture_selection(*shell.app); }
  std::optional<std::string> last_capture() {
    // The text of the LastCapture kept in the app's state, taken through copy(); the duplicate
    // flag is judged against it.
    return shell.app->try_state<fw::Guarded<LastCapture>>()->copy()->text;
  }

  ShellHarness shell;
};

// ---- Main paths ----

struct PathCase {
  const char* name;
  std::optional<std::string> before;  // the clipboard's text before the grab
  bool picture;                       // the clipboard also held a picture
  std::optional<std::string> copied;  // what the application copies on Ctrl+C
  // Time from the Ctrl+C keystrokes until the copied text appears on the clipboard.
  milliseconds copy_delay;
  std::optional<std::string> selection;
  std::optional<std::string> after;  // the clipboard's text after the grab
  // Clipboard reads after the keystrokes: 1 when the first read already found a copy, 2 when the
  // grab had to look again.
  size_t reads;                      // reads after the keystrokes
};

class GrabPaths : public SelectionGrab, public ::testing::WithParamInterface<PathCase> {};

TEST_P(GrabPaths, TakeTheCopyAndPutTheUsersTextBack) {
  const PathCase& c = GetParam();
  clipboard().text = c.before;
  clipboard().picture = c.picture;
  clipboard().copy_on_ctrl_c(c.copied, c.copy_delay);
  const auto start = clock().now();

  CaptureResult result = grab();

  EXPECT_EQ(result.text, c.selection);
  EXPECT_EQ(result.had_selection, c.selection.has_value());
  EXPECT_FALSE(result.truncated);
  EXPECT_FALSE(result.duplicate);
  EXPECT_EQ(clipboard().text, c.after);
  EXPECT_FALSE(clipboard().picture);  // only text survives a grab
  // down() lists keys still pressed; it must be empty whatever the path.
  EXPECT_TRUE(keys().down().empty());
  // Reads come 180 ms after the keystrokes and, for a late copy, 350 ms after that.
  std::vector<fw::Clock::Instant> reads;
  for (size_t i = 0; i < clipboard().log.size(); ++i) {
    // The first two log entries are the read of the user's text and the sentinel write, so only
    // later reads count.
    if (i >= 2 && clipboard().log[i] == "read") reads.push_back(clipboard().access_times[i]);
  }
  ASSERT_EQ(reads.size(), c.reads);
  // 380 ms is the 200 ms pause before the sentinel plus the 180 ms wait after the keys; the second
  // read, at 730 ms, is 350 ms later.
  EXPECT_EQ(reads[0] - start, milliseconds(380));
  if (c.reads == 2) {
    EXPECT_EQ(reads[1] - start, milliseconds(730));
  }
}

// Copy delays sit on both sides of each read: 180 ms reaches the first read at 380 ms and 181 ms
// misses it; 530 ms reaches the second read at 730 ms and 531 ms misses it. With no earlier text a
// copy is left on the clipboard, so a picture alone is replaced by the copy and an empty copy
// stays as empty text.
INSTANTIATE_TEST_SUITE_P(
    Table, GrabPaths,
    ::testing::Values(PathCase{"CopiedAtOnce", "mine", false, "picked", milliseconds(0), "picked",
                               "mine", 1},
                      PathCase{"CopiedJustInTimeForTheFirstRead", "mine", false, "picked",
                               milliseconds(180), "picked", "mine", 1},
                      PathCase{"CopiedLateCaughtBySecondRead", "mine", false, "picked",
                               milliseconds(181), "picked", "mine", 2},
                      PathCase{"CopiedAtTheLastMoment", "mine", false, "picked", milliseconds(530),
                               "picked", "mine", 2},
                      PathCase{"CopiedTooLate", "mine", false, "picked", milliseconds(531),
                               std::nullopt, "mine", 2},
                      PathCase{"NothingCopiedRestoresTheText", "mine", false, std::nullopt,
                               milliseconds(0), std::nullopt, "mine", 2},
                      PathCase{"NothingCopiedNothingBeforeEmpties", std::nullopt, false,
                               std::nullopt, milliseconds(0), std::nullopt, std::nullopt, 2},
                      PathCase{"EmptyCopyIsASelectionAndStays", std::nullopt, false, "",
                               milliseconds(0), "", "", 1},
                      PathCase{"PictureReplacedByTheCopy", std::nullopt, true, "picked",
                               milliseconds(0), "picked", "picked", 1},
                      PathCase{"PictureWithNothingCopiedEmpties", std::nullopt, true, std::nullopt,
                               milliseconds(0), std::nullopt, std::nullopt, 2}),
    [](const auto& info) { return info.param.name; });

TEST_F(SelectionGrab, SentinelIsNulNamePidAndWallNanosWrittenAfterThePause) {
  clipboard().text = "mine";
  // The sentinel carries the wall time at the moment of writing, which is 200 ms after the test
  // begins because the clock advances through the pause.
  const auto wall = clock().wall_now() + milliseconds(200);
  const auto nanos =
      std::chrono::duration_cast<std::chrono::nanoseconds>(wall.time_since_epoch()).count();
  // No copy is set up here, so both reads find the sentinel and the grab ends by writing the
  // user's text back.
  grab();
  const std::string sentinel = std::string(1, '\0') +
                               "harrowmint-grab:" + std::to_string(fake::FakePlatform::kProcessId) +
                               ":" + std::to_string(nanos);
  EXPECT_EQ(clipboard().log,
            (std::vector<std::string>{"read", "write " + sentinel, "read", "read", "write mine"}));
  EXPECT_EQ(keys().log,
            (std::vector<std::string>{"press Control", "press C", "release C", "release Control"}));
}

TEST_F(SelectionGrab, SourceNamesAreCutTo200CharactersAndEmptyWhenUnknown) {
  std::string title;
  // Each emoji is four bytes, so 201 of them are 804 bytes; cutting to 200 characters keeps the
  // first 800 bytes, while the 200-character application name is kept whole.
  for (int i = 0; i < 201; ++i)
    title += "\xF0\x9F\x98\x80";
  shell.platform.foreground.answer = fw::ForegroundWindowInfo{title, std::string(200, 'a')};
  CaptureResult described = grab();
  EXPECT_EQ(described.source_title, title.substr(0, 800));
  EXPECT_EQ(described.source_app, std::string(200, 'a'));

  // When the foreground window cannot be described, both names are empty strings rather than an
  // error.
  shell.platform.foreground.answer = fw::Error::make(fw::errc::kNotFound, "no window");
  CaptureResult unknown = grab();
  EXPECT_EQ(unknown.source_title, "");
  EXPECT_EQ(unknown.source_app, "");
}

TEST_F(SelectionGrab, TruncatedAbove2000CharactersWithTheWholeTextKept) {
  clipboard().copy_on_ctrl_c(std::string(2000, 'x'));
  CaptureResult at_limit = grab();
  EXPECT_FALSE(at_limit.truncated);
  // 2001 characters is one past the limit, so truncated is set, yet the returned text still has
  // all 2001.
  clipboard().copy_on_ctrl_c(std::string(2001, 'y'));
  CaptureResult over = grab();
  EXPECT_TRUE(over.truncated);
  EXPECT_EQ(over.text, std::string(2001, 'y'));
}

TEST_F(SelectionGrab, DuplicateOnlyForTheSameBytesAsTheLastCopy) {
  struct Step {
    std::optional<std::string> copied;
    bool duplicate;
  };
  // The fourth step repeats Note after a grab that copied nothing; it is still a duplicate because
  // that grab left the last capture as it was. Case and a trailing space both count, since the
  // bytes are compared as they are.
  const std::vector<Step> steps = {{"Note", false}, {"Note", true},  {std::nullopt, false},
                                   {"Note", true},  {"note", false}, {"note ", false},
                                   {"note ", true}};
  for (size_t i = 0; i < steps.size(); ++i) {
    SCOPED_TRACE(i);
    clipboard().copy_on_ctrl_c(steps[i].copied);
    EXPECT_EQ(grab().duplicate, steps[i].duplicate);
  }
  EXPECT_EQ(last_capture(), "note ");  // a grab with no copy left it in place
}

// Keys sent to our own window would reach it only after the grab, and its copy would then
// replace the text put back on the clipboard.
TEST_F(SelectionGrab, OurOwnWindowInFrontGetsNoKeysAndTheClipboardStaysAsItIs) {
  // With our own window in front the grab returns the window's names with no text, sends no keys,
  // makes no clipboard access, does not ask for the front selection, and writes nothing to
  // standard error.
  shell.platform.foreground.focus_ours = true;
  shell.platform.foreground.answer = fw::ForegroundWindowInfo{"Harrowmint", "harrowmint-desktop"};
  shell.platform.foreground.front_selection = std::optional<std::string>("words on our page");
  clipboard().text = "mine";
  clipboard().copy_on_ctrl_c("words on our page");
  // A previous capture that must survive untouched.
  shell.app->try_state<fw::Guarded<LastCapture>>()->lock()->text = "earlier";

  ::testing::internal::CaptureStderr();
  CaptureResult result = grab();
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");

  EXPECT_EQ(result,
            (CaptureResult{std::nullopt, false, "harrowmint-desktop", "Harrowmint", false, false}));
  EXPECT_TRUE(clipboard().log.empty());
  EXPECT_EQ(clipboard().text, "mine");
  EXPECT_TRUE(keys().log.empty());
  EXPECT_EQ(shell.platform.foreground.selection_reads, 0);
  EXPECT_EQ(last_capture(), "earlier");
}

// ---- Which road the grab takes ----

struct RoadCase {
  const char* name;
  // Either the text the front application has selected, none when it has nothing, or an error when
  // it cannot be asked.
  fw::Result<std::optional<std::string>>
      front_selection;  // what the front application has selected
  bool terminal;        // the front application is a terminal
  std::optional<std::string> selection;
  bool through_clipboard;  // Ctrl+C sent, the clipboard used and put back
};

class GrabRoads : public SelectionGrab, public ::testing::WithParamInterface<RoadCase> {};

TEST_P(GrabRoads, OwnSelectionFirstNoKeysForATerminalElseTheClipboard) {
  const RoadCase& c = GetParam();
  // The same window names in every row; the terminal flag alone separates terminal rows from the
  // others.
  shell.platform.foreground.answer = fw::ForegroundWindowInfo{"~/src: make", "xterm"};
  shell.platform.foreground.front_selection = c.front_selection;
  shell.platform.foreground.terminal = c.terminal;
  clipboard().text = "mine";
  clipboard().copy_on_ctrl_c("copied");
  const auto start = clock().now();

  CaptureResult result = grab();

  EXPECT_EQ(result, (CaptureResult{c.selection, false, "xterm", "~/src: make",
                                   c.selection.has_value(), false}));
  EXPECT_EQ(clipboard().text, "mine");
  EXPECT_TRUE(keys().down().empty());
  if (c.through_clipboard) {
    EXPECT_EQ(keys().log, (std::vector<std::string>{"press Control", "press C", "release C",
                                                    "release Control"}));
    EXPECT_EQ(clipboard().log.back(), "write mine");
  } else {
    // Not a key, not a clipboard access, and the main thread is not held for the keys to settle.
    EXPECT_TRUE(keys().log.empty());
    EXPECT_EQ(keys().sessions, 0u);
    EXPECT_TRUE(clipboard().log.empty());
    // An unchanged virtual clock shows the grab did not sleep.
    EXPECT_EQ(clock().now(), start);
  }
}

// The front application's own selection wins whenever it has text, even empty text. When it is
// missing, fails or is unavailable, a terminal gets no keys and no text, while any other
// application falls back to Ctrl+C and the clipboard.
INSTANTIATE_TEST_SUITE_P(
    Table, GrabRoads,
    ::testing::Values(
        RoadCase{"FrontAppsOwnSelection", std::optional<std::string>("a selected line"), false,
                 "a selected line", false},
        RoadCase{"TerminalsOwnSelection", std::optional<std::string>("$ make all"), true,
                 "$ make all", false},
        RoadCase{"OwnEmptySelectionIsASelection", std::optional<std::string>(""), false, "", false},
        RoadCase{"TerminalWithoutASelectionOfItsOwnGetsNoKeys", std::optional<std::string>(), true,
                 std::nullopt, false},
        RoadCase{"TerminalWhoseOwnerDoesNotAnswerGetsNoKeys",
                 fw::Error::make(fw::errc::kPlatform, "the owner did not answer"), true,
                 std::nullopt, false},
        RoadCase{"TerminalOnASystemWithoutSuchSelectionGetsNoKeys",
                 fw::unavailable("a selection apart from the clipboard"), true, std::nullopt,
                 false},
        RoadCase{"OtherAppWithoutASelectionOfItsOwnCopies", std::optional<std::string>(), false,
                 "copied", true},
        RoadCase{"OtherAppWhoseOwnerDoesNotAnswerCopies",
                 fw::Error::make(fw::errc::kPlatform, "the owner did not answer"), false, "copied",
                 true},
        RoadCase{"SystemWithoutSuchSelectionCopies",
                 fw::unavailable("a selection apart from the clipboard"), false, "copied", true}),
    [](const auto& info) { return info.param.name; });

// The text's rules hold whichever road gave it.
TEST_F(SelectionGrab, TruncatedAndDuplicateAcrossRoads) {
  const std::string long_line(2001, 'z');
  shell.platform.foreground.front_selection = std::optional(long_line);
  CaptureResult own = grab();
  EXPECT_TRUE(own.truncated);
  EXPECT_EQ(own.text, long_line);
  EXPECT_FALSE(own.duplicate);

  shell.platform.foreground.front_selection = std::optional<std::string>();
  // With no own selection the grab copies through the clipboard and finds the same 2001 bytes the
  // own-selection grab stored, hence a duplicate.
  clipboard().copy_on_ctrl_c(long_line);
  CaptureResult copied = grab();
  EXPECT_TRUE(copied.truncated);
  EXPECT_TRUE(copied.duplicate);

  shell.platform.foreground.terminal = true;  // no selection: the last capture stays
  EXPECT_FALSE(grab().duplicate);
  EXPECT_EQ(last_capture(), long_line);
}

// ---- Key simulation unavailable or failing: the blank path ----

struct BlankCase {
  const char* name;
  bool no_simulator;
  size_t failing_event;  // 0: none
  std::optional<std::string> before;
};

class BlankPath : public SelectionGrab, public ::testing::WithParamInterface<BlankCase> {};

TEST_P(BlankPath, WritesOneLineRestoresTheClipboardAndLeavesNoKeyDown) {
  const BlankCase& c = GetParam();
  if (c.no_simulator) {
    shell.platform.key_simulator_error = fw::unavailable("key simulation");
  }
  // failing_event counts key events from 1: Ctrl press, C press, C release, Ctrl release, the
  // order the working path sends them.
  if (c.failing_event != 0) keys().fail_at = c.failing_event;
  clipboard().text = c.before;
  // The staged copy is never read back, whichever event fails.
  clipboard().copy_on_ctrl_c("never seen");
  // A copy from an earlier grab must stay as it is.
  shell.app->try_state<fw::Guarded<LastCapture>>()->lock()->text = "earlier";
  shell.platform.foreground.answer = fw::ForegroundWindowInfo{"Doc", "Editor"};

  ::testing::internal::CaptureStderr();
  CaptureResult result = grab();
  const std::string err = ::testing::internal::GetCapturedStderr();

  EXPECT_EQ(err, kBlankLine);
  EXPECT_EQ(result, (CaptureResult{std::nullopt, false, "Editor", "Doc", false, false}));
  // The user's text is back on the clipboard, or the clipboard is cleared when there was none; the
  // last log entry is that restore, with no read between it and the sentinel write.
  EXPECT_EQ(clipboard().text, c.before);
  EXPECT_TRUE(keys().down().empty());
  EXPECT_EQ(last_capture(), "earlier");
  // Nothing is read back: the sentinel write is followed by the restore.
  EXPECT_EQ(clipboard().log.back(), c.before ? "write " + *c.before : "clear");
}

INSTANTIATE_TEST_SUITE_P(
    Table, BlankPath,
    ::testing::Values(BlankCase{"SimulatorUnavailableRestoresText", true, 0, "mine"},
                      BlankCase{"SimulatorUnavailableEmpties", true, 0, std::nullopt},
                      BlankCase{"CtrlPressFails", false, 1, "mine"},
                      BlankCase{"CPressFailsCtrlGoesUp", false, 2, "mine"},
                      BlankCase{"CReleaseFailsBothGoUp", false, 3, std::nullopt},
                      BlankCase{"CtrlReleaseFailsCtrlGoesUp", false, 4, "mine"}),
    [](const auto& info) { return info.param.name; });

TEST_F(SelectionGrab, FailedKeyEventReleasesCtrlThroughTheSimulator) {
  // With the C press failing, C is never released and only Ctrl is let go, through the same
  // simulator.
  keys().fail_at = 2;
  ::testing::internal::CaptureStderr();
  grab();
  ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(keys().log,
            (std::vector<std::string>{"press Control", "press C (failed)", "release Control"}));
}

// ---- ClipboardBackend failures ----

TEST_F(SelectionGrab, SentinelNotWrittenTakesTheTextAlreadyThere) {
  clipboard().text = "mine";
  // after_access runs after each clipboard access; once the read of the user's text is logged, the
  // next access, the sentinel write, is made to report busy.
  clipboard().after_access = [this] {
    if (clipboard().log.size() == 1) clipboard().busy_accesses = 1;  // the sentinel's turn
  };
  CaptureResult result = grab();
  // With no sentinel written the clipboard still holds the user's text, and the read after Ctrl+C
  // takes it as the selection.
  EXPECT_EQ(result.text, "mine");
  EXPECT_EQ(clipboard().text, "mine");
  EXPECT_EQ(clipboard().log[1].substr(0, 6), "write ");
  EXPECT_NE(clipboard().log[1].find("(busy)"), std::string::npos);
}

TEST_F(SelectionGrab, BusyFirstReadGivesNoSelectionWithoutTheSecondWait) {
  clipboard().text = "mine";
  clipboard().copy_on_ctrl_c("picked");
  clipboard().after_access = [this] {
    if (clipboard().log.size() == 2) clipboard().busy_accesses = 1;  // the first read's turn
  };
  CaptureResult result = grab();
  // A busy read ends the grab with no selection, skipping the 350 ms wait and the second read.
  EXPECT_FALSE(result.had_selection);
  EXPECT_EQ(clipboard().log.size(), 4u);  // previous, sentinel, failed read, restore
  EXPECT_EQ(clipboard().text, "mine");
}

TEST_F(SelectionGrab, ClipboardThatCannotBeOpenedMakesEveryAccessFail) {
  // The backend cannot be made at all, so no access is logged, and the keys still end up released.
  shell.platform.clipboard_error = fw::unavailable("the clipboard");
  clipboard().copy_on_ctrl_c("picked");
  CaptureResult result = grab();
  EXPECT_FALSE(result.had_selection);
  EXPECT_TRUE(clipboard().log.empty());
  EXPECT_TRUE(keys().down().empty());
}

TEST_F(SelectionGrab, ClipboardHandleIsMadeOnceAndKept) {
  // The first grab creates the clipboard handle; the second reuses it, so the later error is never
  // consulted.
  grab();
  shell.platform.clipboard_error = fw::unavailable("the clipboard");  // too late to matter
  clipboard().text = "mine";
  clipboard().copy_on_ctrl_c("picked");
  EXPECT_EQ(grab().text, "picked");
}

// ---- Overlapping grabs ----

// A grab begun while another waits on the clipboard (a nested loop ran a second capture) leaves
// the clipboard and the keys to the first, which ends as if alone.
TEST_F(SelectionGrab, SecondGrabDuringAReadFindsNothingAndLeavesTheFirstWhole) {
  clipboard().text = "mine";
  clipboard().copy_on_ctrl_c("picked");
  std::optional<CaptureResult> second;
  std::vector<std::string> seen_by_second;
  clipboard().after_access = [&] {
    // Fires once, right after the first read that follows Ctrl+C, while the first grab still holds
    // the clipboard.
    if (clipboard().log.size() != 3 || second) return;  // the first read after Ctrl+C
    second = grab();
    seen_by_second = clipboard().log;
  };

  CaptureResult first = grab();

  ASSERT_TRUE(second.has_value());
  EXPECT_FALSE(second->had_selection);
  EXPECT_EQ(seen_by_second.size(), 3u);  // the second grab made no access
  EXPECT_EQ(first.text, "picked");
  EXPECT_EQ(clipboard().text, "mine");
  // The first grab made four accesses: the read of the user's text, the sentinel write, one read
  // that found picked, and the restore.
  EXPECT_EQ(clipboard().log.size(), 4u);
  EXPECT_EQ(keys().log,
            (std::vector<std::string>{"press Control", "press C", "release C", "release Control"}));

  clipboard().after_access = nullptr;
  EXPECT_EQ(grab().text, "picked");  // the clipboard is free again once the first has ended
}

// Another caller, while a read of another program's text is under way, is told "busy" at once:
// nothing it could wait on is held across the read.
TEST_F(SelectionGrab, ReadHoldsNoLockThatAnotherCallerWaitsOn) {
  clipboard().text = "mine";
  auto* shared = shell.app->try_state<SharedClipboard>();
  ASSERT_NE(shared, nullptr);
  std::optional<std::string> other_code;
  clipboard().after_access = [&] {
    if (clipboard().log.size() != 1 || other_code) return;  // inside the first read
    auto answer = std::make_shared<std::promise<std::string>>();
    auto told = answer->get_future();
    // take is called from another thread with a factory that would only report unavailable; since
    // the grab already holds a handle, the answer expected is the busy code, given without
    // waiting.
    std::thread other([shared, answer] {
      auto taken = shared->take([] {
        return fw::Result<std::unique_ptr<fw::ClipboardBackend>>(
            fw::unavailable("a second clipboard"));
      });
      answer->set_value(taken ? "taken" : taken.error().code);
    });
    // Ten seconds bounds the wait: a caller stuck behind the read is recorded as blocked and its
    // thread detached, so the test fails instead of hanging.
    if (told.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
      other.detach();  // blocked behind the read: the fault this test is for
      other_code = "blocked";
      return;
    }
    other.join();
    other_code = told.get();
  };

  grab();

  EXPECT_EQ(other_code, std::optional<std::string>(fw::errc::kBusy));
  EXPECT_EQ(clipboard().text, "mine");
  EXPECT_TRUE(shared->has_handle());
}

// ---- restore_clipboard ----

struct RestoreCase {
  const char* name;
  std::optional<std::string> previous;
  bool copied;
  std::vector<std::string> log;
};

class RestoreClipboard : public SelectionGrab, public ::testing::WithParamInterface<RestoreCase> {};

TEST_P(RestoreClipboard, WritesKeepsOrEmpties) {
  restore_clipboard(*shell.app, GetParam().previous, GetParam().copied);
  EXPECT_EQ(clipboard().log, GetParam().log);
}

// Previous text is written back; with no previous text a copy is kept untouched; with neither, the
// clipboard is cleared.
INSTANTIATE_TEST_SUITE_P(
    Table, RestoreClipboard,
    ::testing::Values(RestoreCase{"PreviousWritten", "mine", true, {"write mine"}},
                      RestoreCase{"CopyKept", std::nullopt, true, {}},
                      RestoreCase{"NothingEmpties", std::nullopt, false, {"clear"}}),
    [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace hm
