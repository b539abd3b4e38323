/*
 * Checks the one-time question about starting at sign-in. `ask_autostart_once` shows a dialog only
 * when neither the stored preference nor a marker file in the config folder says the question was
 * already asked. Each test calls it on a harness that has a dialog plugin, answers through the
 * fake dialogs if needed, and then runs the main loop with `settle()`. It then checks the
 * platform's autostart state, the tray's check mark, the preferences and the marker file.
 */
#include "main/sign_in_offer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>

#include "framework/plugins/dialog_plugin.h"
#include "main/desktop_prefs.h"
#include "shell_harness.h"

namespace hm {
namespace {

namespace fs = std::filesystem;

// The content of a regular file at `path`; none for anything else.
std::optional<std::string> read_file(const fs::path& path) {
  // Anything other than a regular file reads as none, so the folder and broken-link marker cases
  // expect nullopt rather than an error.
  if (!fs::is_regular_file(path)) return std::nullopt;
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream text;
  // Copies the whole file byte for byte, so marker contents like "1" and "0" compare exactly.
  text << in.rdbuf();
  return text.str();
}

// The running shell with the dialog facility and a sign-in entry that starts disabled.
class SignInOffer : public ::testing::Test {
 protected:
  void SetUp() override {
    // Set before `build` so the platform reports start-at-sign-in as available from the start.
    shell.platform.autostart_available = true;
    test::ShellHarness::Options options;
    options.extra_plugins.push_back(std::make_unique<fw::DialogPlugin>());
    shell.build(std::move(options));
    // An assert in `SetUp` stops the test, so no test body runs on a shell that failed to set up.
    ASSERT_TRUE(shell.setup().ok());
    shell.settle_update_check();
  }

  // Runs the main loop until the tasks of the answer have ended; the reminder loop runs on.
  void settle() {
    // The five-second limit turns a stuck task into a failed assertion below instead of a hung
    // test.
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (shell.app->runtime().running_tasks() > test::kBackgroundTasks &&
           std::chrono::steady_clock::now() < give_up) {
      shell.platform.loop.run_pending();
      std::this_thread::yield();
    }
    // One more pass picks up work that the last finishing tasks posted to the loop.
    shell.platform.loop.run_pending();
    ASSERT_EQ(shell.app->runtime().running_tasks(), test::kBackgroundTasks);
  }

  bool autostart_checked() {
    // Reads the check mark from the tray's menu config; a menu without an "autostart" item counts
    // as unchecked.
    for (const auto& item : shell.platform.tray("main-tray")->config.menu.items) {
      if (item.id == "autostart") return item.checked;
    }
    return false;
  }

  fs::path dir() const { return shell.platform.config_dir / "com.harrowmint.app"; }
  fs::path marker() const { return dir() / "autostart-asked"; }
  // Loads the preferences again on each call, so it reflects what was last saved.
  bool asked_in_prefs() { return load_prefs(*shell.app).autostart_asked; }

  test::ShellHarness shell;
};

// Each case gives `arrange`, which prepares the preference or the config folder before the
// question is asked. It also gives whether a dialog should appear and the marker content expected
// afterwards.
struct GateCase {
  const char* name;
  void (*arrange)(fw::App& app, const fs::path& dir);
  bool asks;
  std::optional<std::string> marker;  // the marker's content afterwards; none: no such file
};
void PrintTo(const GateCase& c, std::ostream* os) {
  *os << c.name;
}

class OfferGates : public SignInOffer, public ::testing::WithParamInterface<GateCase> {};

TEST_P(OfferGates, AskOnlyWhenNeitherThePreferenceNorTheMarkerSaysAsked) {
  const auto& c = GetParam();
  c.arrange(*shell.app, dir());
  ask_autostart_once(*shell.app);
  const auto asked = shell.platform.dialogs.asked();
  // When the question is suppressed, no dialog may be queued at all.
  ASSERT_EQ(asked.size(), c.asks ? 1u : 0u);
  if (c.asks) {
    EXPECT_EQ(asked[0].title, "Harrowmint");
    EXPECT_EQ(asked[0].message, "Start Harrowmint when you sign in?");
    EXPECT_EQ(asked[0].kind, fw::MessageKind::kInfo);
  }
  // Every case ends with the preference set: either it was set before, or the question or the
  // marker has just set it.
  EXPECT_TRUE(asked_in_prefs());
  // FirstTime writes "1", while MarkerFile keeps its "0", so an existing marker is not rewritten.
  EXPECT_EQ(read_file(marker()), c.marker);
}

INSTANTIATE_TEST_SUITE_P(
    SignInOffer, OfferGates,
    ::testing::Values(
        GateCase{"FirstTime", [](fw::App&, const fs::path&) {}, true, "1"},
        // The preference alone suppresses it; the marker is not made.
        GateCase{"PreferenceSet",
                 [](fw::App& app, const fs::path&) {
                   update_prefs(app, prefs_change::RecordAutostartAsked{});
                 },
                 false, std::nullopt},
        // The preferences file was lost: the marker suppresses it and sets the preference again.
        GateCase{"MarkerFile",
                 [](fw::App&, const fs::path& dir) {
                   fs::create_directories(dir);
                   // Any content other than the "1" the code writes shows that the file's presence
                   // alone suppresses the question.
                   std::ofstream(dir / "autostart-asked") << "0";
                 },
                 false, "0"},
        GateCase{
            "MarkerIsAFolder",
            [](fw::App&, const fs::path& dir) { fs::create_directories(dir / "autostart-asked"); },
            false, std::nullopt},
        GateCase{"MarkerIsABrokenLink",
                 [](fw::App&, const fs::path& dir) {
                   fs::create_directories(dir);
                   // The link points at a path that does not exist, so the marker path holds a
                   // dangling symlink rather than a file.
                   fs::create_symlink(dir / "nowhere", dir / "autostart-asked");
                 },
                 false, std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SignInOffer, FolderThatCannotBeMadeMeansNoOfferInThisRun) {
  // A regular file placed where the config folder should be makes creating the folder fail. The
  // question is then skipped, and the file keeps its text.
  fs::create_directories(dir().parent_path());
  std::ofstream(dir()) << "in the way";
  ask_autostart_once(*shell.app);
  EXPECT_TRUE(shell.platform.dialogs.asked().empty());
  EXPECT_EQ(read_file(dir()), "in the way");
}

TEST_F(SignInOffer, YesEnablesStartAtSignInAndChecksTheTrayItem) {
  ask_autostart_once(*shell.app);
  // The tray is still unchecked before answering, because the entry starts disabled.
  EXPECT_FALSE(autostart_checked());
  ASSERT_TRUE(shell.platform.dialogs.answer(true));
  settle();
  EXPECT_TRUE(shell.platform.autostart_enabled);
  EXPECT_TRUE(autostart_checked());
}

TEST_F(SignInOffer, YesWhoseEnableFailsShowsTheEntryAsItIs) {
  // Enabling fails, so the tray must stay unchecked to match the real state instead of the answer
  // given.
  shell.platform.autostart_error = fw::Error::make(fw::errc::kPlatform, "read-only");
  ask_autostart_once(*shell.app);
  ASSERT_TRUE(shell.platform.dialogs.answer(true));
  settle();
  EXPECT_FALSE(shell.platform.autostart_enabled);
  EXPECT_FALSE(autostart_checked());
}

TEST_F(SignInOffer, NoOrAQuestionThatCannotBeShownChangesNothingAndStillCounts) {
  // Both passes run in one test. The first answers No; the second makes the dialog fail to show.
  for (bool shown : {true, false}) {
    SCOPED_TRACE(shown ? "No" : "CannotBeShown");
    // Clearing the folder removes the marker and the preferences file, so each pass starts as a
    // first time.
    fs::remove_all(dir());
    shell.platform.autostart_enabled = false;
    if (!shown) shell.platform.dialogs.fail_next = fw::Error::make(fw::errc::kPlatform, "gone");
    ask_autostart_once(*shell.app);
    // Taken after asking but before the answer, so any write caused by the No answer would show up
    // as a difference.
    const auto prefs_before = read_file(dir() / "desktop-prefs.json");
    // Clearing the log lets any tray refresh after the answer show up as a log entry.
    shell.platform.tray("main-tray")->log.clear();
    if (shown) {
      ASSERT_TRUE(shell.platform.dialogs.answer(false));
    }
    settle();
    EXPECT_FALSE(shell.platform.autostart_enabled);
    EXPECT_TRUE(shell.platform.tray("main-tray")->log.empty()) << "the tray was refreshed";
    EXPECT_EQ(read_file(dir() / "desktop-prefs.json"), prefs_before);
    EXPECT_EQ(read_file(marker()), "1");
    EXPECT_TRUE(asked_in_prefs());
  }
}

}  // namespace
}  // namespace hm
