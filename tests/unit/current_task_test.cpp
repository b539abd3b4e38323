/*
 * Exercises the tray's current-task items through the harness shell. The page reports its task
 * with set-presence, and Mark done sends presence-done to the "main" page while keeping an undo
 * entry for ten seconds. Undo sends the task's id back with its former status. Each done spawns an
 * expiry task that sleeps on the virtual clock, clears the entry only when it still carries that
 * done's sequence number, and refreshes the tray on this thread. The clock must be moved only once
 * expiries sleep, and TearDown drives any that remain to their end.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

#include "framework/guarded.h"
#include "main/current_task.h"
#include "main/desktop_prefs.h"
#include "main/presence.h"
#include "main/tray_menu.h"
#include "shell_harness.h"

namespace hm {
namespace {

using std::chrono::seconds;
using Delivered = std::vector<std::pair<std::string, fw::Json>>;

// The shell on the in-memory backend with the tray built by setup; the page in "main" listens
// to the done and undo events.
class CurrentTask : public ::testing::Test {
 protected:
  void SetUp() override {
    shell.start();
    // Registers the page in "main" as a listener for both events, so their deliveries are recorded
    // in delivered().
    for (const char* event : {"presence-done", "presence-undo"}) {
      auto reply = shell.call("main", test::web_page(), "plugin:event|listen", {{"event", event}});
      ASSERT_TRUE(reply.ok) << reply.error;
    }
  }
  void TearDown() override {
    // Let the waiting expiries end; their tray refreshes come to this thread. An expiry that
    // was only just spawned may start its wait after the first step.
    auto done = [this] { return shell.app->runtime().running_tasks() == test::kBackgroundTasks; };
    // One 10-second step is enough to wake a sleeping expiry. The further steps catch an expiry
    // that began waiting after the previous advance. Each step pumps up to 200 ms of real time.
    for (int step = 0; step < 5 && !done(); ++step) {
      clock().advance(seconds(10));
      const auto settle = std::chrono::steady_clock::now() + std::chrono::milliseconds(200);
      while (!done() && std::chrono::steady_clock::now() < settle) {
        shell.platform.loop.run_pending();
        std::this_thread::yield();
      }
    }
  }

  template <class Done>
  bool pump_until(Done done) {
    const auto give_up = std::chrono::steady_clock::now() + seconds(5);
    while (!done()) {
      if (std::chrono::steady_clock::now() > give_up) return false;
      shell.platform.loop.run_pending();
      std::this_thread::yield();
    }
    return true;
  }

  fake::VirtualClock& clock() { return shell.platform.virtual_clock(); }
  fake::FakeTray& tray() { return *shell.platform.tray("main-tray"); }
  const Delivered& delivered() { return shell.platform.window("main")->delivered; }
  // Calls the set-presence command as the page would; the JSON keys used here are id, now, status
  // and stopAt.
  void report(const std::string& args) {
    ASSERT_TRUE(shell.call("main", test::web_page(), "set-presence", fw::Json::parse(args)).ok);
  }
  std::vector<std::string> menu_ids() {
    std::vector<std::string> ids;
    for (const auto& item : tray().config.menu.items)
      ids.push_back(item.id);
    return ids;
  }
  bool offers_undo() {
    const auto ids = menu_ids();
    return std::find(ids.begin(), ids.end(), "presence-undo") != ids.end();
  }
  // Moves the virtual clock once `sleepers` expiry tasks sleep (besides the shell's loops).
  void advance(seconds d, size_t sleepers) {
    // Moving the clock before the expiry sleeps could let it start its ten seconds after the move
    // and miss it.
    ASSERT_TRUE(clock().wait_for_sleepers(test::kBackgroundSleepers + sleepers));
    clock().advance(d);
  }
  // Lets the woken tasks end, running their tray refreshes here.
  void settle(size_t tasks_left) {
    // running_tasks counts the shell's background tasks plus live expiries, so tasks_left is how
    // many expiries may still be waiting.
    ASSERT_TRUE(pump_until([&] {
      return shell.app->runtime().running_tasks() == test::kBackgroundTasks + tasks_left;
    }));
    // One more run for a refresh posted by the last task just before it ended.
    shell.platform.loop.run_pending();
  }
  Presence presence() { return get_presence(*shell.app); }

  test::ShellHarness shell;
};

TEST_F(CurrentTask, DoneWithoutATaskDoesNothing) {
  report(R"({"now":"Untracked"})");  // a title without an id
  const size_t builds = tray().log.size();
  // Without an id there is nothing to mark, so neither call sends an event, rebuilds the tray or
  // starts an expiry.
  mark_presence_done(*shell.app);
  undo_presence_done(*shell.app);
  EXPECT_TRUE(delivered().empty());
  EXPECT_EQ(tray().log.size(), builds);
  EXPECT_EQ(clock().sleepers(), test::kBackgroundSleepers) << "no expiry waits";
}

TEST_F(CurrentTask, DoneTellsThePageOffersUndoForTenSecondsAndKeepsTheTask) {
  report(R"({"id":7,"now":"Write report","status":"in_progress"})");
  shell.platform.tray("main-tray")->choose("presence-done");
  EXPECT_EQ(delivered(), (Delivered{{"presence-done", {{"id", 7}}}}));
  EXPECT_EQ(menu_ids(), (std::vector<std::string>{"presence-now", "presence-done", "presence-undo",
                                                  "toggle-pill", "toggle-stop-reminders", "capture",
                                                  "open", "autostart", "quit"}));
  EXPECT_EQ(tray().config.menu.items[2].text, "Undo: Write report");
  EXPECT_EQ(presence().now, "Write report") << "the page changes the task, not the shell";
  // The undo entry keeps the title, status and id, and takes sequence number 1 as the first done.
  EXPECT_EQ(presence().last_done, (UndoEntry{"Write report", "in_progress", 7, 1}));

  // At nine seconds the entry is still there; the tenth second wakes the expiry, which removes the
  // entry and rebuilds the menu.
  advance(seconds(9), 1);
  shell.platform.loop.run_pending();
  EXPECT_TRUE(offers_undo());
  advance(seconds(1), 1);
  settle(0);
  EXPECT_FALSE(offers_undo());
  EXPECT_EQ(presence().last_done, std::nullopt);

  undo_presence_done(*shell.app);
  EXPECT_EQ(delivered().size(), 1u) << "an undo after the window sends nothing";
}

TEST_F(CurrentTask, UndoWithinTheWindowSendsIdAndStatusOnce) {
  // The negative id passes through unchanged, and no status is reported.
  report(R"({"id":-3,"now":"Write report"})");
  mark_presence_done(*shell.app);
  advance(seconds(4), 1);
  tray().choose("presence-undo");
  ASSERT_EQ(delivered().size(), 2u);
  EXPECT_EQ(delivered()[0].second.dump(), R"({"id":-3})");
  EXPECT_EQ(delivered()[1].first, "presence-undo");
  // With no reported status, the undo sends "proposed".
  EXPECT_EQ(delivered()[1].second.dump(), R"({"id":-3,"status":"proposed"})");
  EXPECT_FALSE(offers_undo());
  EXPECT_EQ(presence().now, "Write report");
  // done_seq counts dones and is not lowered by the undo.
  EXPECT_EQ(presence().done_seq, 1u);

  undo_presence_done(*shell.app);
  EXPECT_EQ(delivered().size(), 2u) << "a second undo sends nothing";
  const size_t builds = tray().log.size();
  // Four plus six seconds reaches the expiry's deadline; it wakes, but the entry is already gone.
  advance(seconds(6), 1);
  settle(0);
  EXPECT_EQ(tray().log.size(), builds) << "the expiry finds no entry of its own";
}

TEST_F(CurrentTask, ALaterDoneReplacesTheEntryAndOnlyItsOwnExpiryEndsIt) {
  report(R"({"id":7,"now":"First"})");
  mark_presence_done(*shell.app);
  advance(seconds(5), 1);
  report(R"({"id":8,"now":"Second","status":"scheduled"})");
  mark_presence_done(*shell.app);
  EXPECT_EQ(presence().last_done, (UndoEntry{"Second", "scheduled", 8, 2}));

  // The first done was at 0 s with seq 1 and the second at 5 s with seq 2. At 10 s the first
  // expiry wakes, sees seq 2 and leaves the entry, so one expiry is still left.
  advance(seconds(5), 2);  // the first expiry: not its entry
  settle(1);
  EXPECT_TRUE(offers_undo());
  EXPECT_EQ(presence().last_done->seq, 2u);
  // At 15 s the second expiry finds its own entry and ends the offer.
  advance(seconds(5), 1);
  settle(0);
  EXPECT_FALSE(offers_undo());
}

TEST_F(CurrentTask, WithoutTheMainWindowNothingIsSentButTheUndoStillWorks) {
  report(R"({"id":7,"now":"Write report"})");
  fw::WindowEvent destroyed(fw::WindowEvent::Kind::kDestroyed);
  // Destroying "main" leaves no page to deliver events to.
  shell.app->get_window("main")->core()->on_window_event(destroyed);
  mark_presence_done(*shell.app);
  // The entry and its menu item do not depend on the page being there.
  EXPECT_TRUE(offers_undo());
  undo_presence_done(*shell.app);
  EXPECT_FALSE(offers_undo());
}

// ---- The tray's menu and switches ----

struct MenuCase {
  const char* name;
  std::string report;  // set-presence arguments
  std::string prefs;   // the preferences file, or "" for none
  std::vector<std::string> texts;
  std::vector<bool> checked;  // of the check items, in order
};

std::ostream& operator<<(std::ostream& os, const MenuCase& c) {
  return os << c.name;
}

class TrayMenuFromPrefs : public CurrentTask, public ::testing::WithParamInterface<MenuCase> {};

TEST_P(TrayMenuFromPrefs, ShowsTheTaskAndTheSwitches) {
  // The file must exist before report(), whose menu rebuild reads it.
  if (!GetParam().prefs.empty()) {
    const auto path = *prefs_path(*shell.app);
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path) << GetParam().prefs;
  }
  report(GetParam().report);
  std::vector<std::string> texts;
  std::vector<bool> checked;
  for (const auto& item : tray().config.menu.items) {
    texts.push_back(item.text);
    // Only check items have a checked state to compare.
    if (item.kind == fw::MenuItem::Kind::kCheck) checked.push_back(item.checked);
  }
  EXPECT_EQ(texts, GetParam().texts);
  EXPECT_EQ(checked, GetParam().checked);
}

const std::vector<std::string> kTail = {"Quick capture  (Ctrl/Cmd+Shift+F)", "Open Harrowmint",
                                        "Start at sign-in", "Quit Harrowmint"};
std::vector<std::string> texts(std::vector<std::string> head) {
  head.insert(head.end(), kTail.begin(), kTail.end());
  return head;
}

// The three check items are compared in order: pill, stop reminders and start at sign-in. A title
// without an id shows no "Now:" or "Mark done" items. A file with a duplicate key shows every
// switch at its default.
INSTANTIATE_TEST_SUITE_P(
    Tray, TrayMenuFromPrefs,
    ::testing::Values(MenuCase{"NoTaskNoFile",
                               "{}",
                               "",
                               texts({"Show Now pill", "Stop reminders"}),
                               {false, false, false}},
                      MenuCase{"TaskAndSwitchesOn",
                               R"({"id":7,"now":"Write report","stopAt":"17:30"})",
                               R"({"pillVisible":true,"stopRemindersEnabled":true})",
                               texts({"Now: Write report", "Mark done", "Hide Now pill",
                                      "Stop reminders"}),
                               {true, true, false}},
                      MenuCase{"LabelWithoutId",
                               R"({"now":"Untracked"})",
                               R"({"stopRemindersEnabled":true})",
                               texts({"Show Now pill", "Stop reminders"}),
                               {false, true, false}},
                      MenuCase{"DamagedFileShowsDefaults",
                               "{}",
                               R"({"pillVisible":true,"pillVisible":true})",
                               texts({"Show Now pill", "Stop reminders"}),
                               {false, false, false}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(CurrentTask, RemindersSwitchOffAtOnceAndOnThroughATask) {
  const auto path = *prefs_path(*shell.app);
  // Turning reminders on goes through a worker that writes the file before the check mark appears;
  // pumping continues until it does.
  tray().choose("toggle-stop-reminders");
  EXPECT_FALSE(tray().config.menu.items[1].checked) << "on comes later, from a worker";
  ASSERT_TRUE(pump_until([&] { return tray().config.menu.items[1].checked; }));
  DesktopPrefs on;
  on.stop_reminders_enabled = true;
  std::ifstream in(path, std::ios::binary);
  // The file then holds exactly the defaults with reminders on.
  EXPECT_EQ(std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()),
            serialize_prefs(on));

  tray().choose("toggle-stop-reminders");
  EXPECT_FALSE(tray().config.menu.items[1].checked) << "off is at once";
  // Off is both shown and stored before choose returns.
  EXPECT_FALSE(load_prefs(*shell.app).stop_reminders_enabled);
}

TEST_F(CurrentTask, RemindersThatCannotBeWrittenStayAsTheFileSays) {
  // The configuration directory's name is taken by a file: nothing can be written below it.
  const auto path = *prefs_path(*shell.app);
  std::filesystem::create_directories(path.parent_path().parent_path());
  std::ofstream(path.parent_path()) << "not a directory";
  tray().choose("toggle-stop-reminders");
  // Waits for the worker to end. Its write fails, so the check stays off and the item keeps its
  // id.
  settle(0);
  EXPECT_FALSE(tray().config.menu.items[1].checked);
  EXPECT_EQ(tray().config.menu.items[1].id, "toggle-stop-reminders");
}

}  // namespace
}  // namespace hm
