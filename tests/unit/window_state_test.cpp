/*
 * Tests the window-state plugin over simulated program runs that share one temporary configuration
 * home. Each start() builds a fresh fake platform and app with the plugin, whose deny list names
 * capture and now-pill. open() creates a window, and that fake's log shows what the plugin did to
 * it. To test restoring, stored state is written into the JSON file before a run. To test saving,
 * app().exit(0) runs before the file is read back. Geometry changes are made as a user's would be:
 * the fake's fields are set, then moved and resized events are raised.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "fake/fake_platform.h"
#include "framework/app.h"
#include "framework/json.h"
#include "framework/plugins/window_state_plugin.h"

namespace hm {
namespace {

namespace fs = std::filesystem;
using Log = std::vector<std::string>;

fw::WindowEvent moved(int32_t x, int32_t y) {
  fw::WindowEvent e(fw::WindowEvent::Kind::kMoved);
  e.position = {x, y};
  return e;
}

fw::WindowEvent resized(uint32_t width, uint32_t height) {
  fw::WindowEvent e(fw::WindowEvent::Kind::kResized);
  e.size = {width, height};
  return e;
}

// Moves and resizes a fake window as a user would: its state first, then the events.
void user_sets_geometry(fake::FakeWindow& w, fw::PhysicalPosition p, fw::PhysicalSize s) {
  // State is set before the events are raised. A handler that reads the window on either event
  // therefore already sees the new position and size.
  w.position = p;
  w.size = s;
  w.raise(moved(p.x, p.y));
  w.raise(resized(s.width, s.height));
}

// Gives the whole file text with the given members as the only entry, keyed by the label main.
std::string main_entry(const std::string& members) {
  return R"({"main":{)" + members + "}}";
}

// A complete, valid entry: 1000 x 700 at 100,80, neither maximized nor full screen, decorated and
// visible.
constexpr const char* kNormalMembers =
    R"("width":1000,"height":700,"x":100,"y":80,"maximized":false,"fullscreen":false,)"
    R"("decorated":true,"visible":true)";

// A per-test configuration home, removed afterwards.
class WindowStateTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Two random_device draws name the home so separate runs of the suite do not share a
    // directory. ASSERT_TRUE on create_directories fails if the directory already existed.
    home_ = fs::temp_directory_path() / ("hm-wstate-" + std::to_string(std::random_device{}()) +
                                         "-" + std::to_string(std::random_device{}()));
    ASSERT_TRUE(fs::create_directories(home_));
  }
  void TearDown() override {
    // Apps are destroyed before the platforms they were built on. The home is removed with an
    // error_code so a failure there does not throw.
    apps_.clear();
    platforms_.clear();
    std::error_code ec;
    fs::remove_all(home_, ec);
  }

  // A new run of the program on the same configuration home.
  fake::FakePlatform& start() {
    // Each platform is held by unique_ptr until TearDown. A reference returned by an earlier
    // start() therefore stays valid after a later one.
    platforms_.push_back(std::make_unique<fake::FakePlatform>());
    auto& platform = *platforms_.back();
    // config_dir and the identifier together place the state file, and file() rebuilds that path
    // as home/identifier/.window-state.json.
    platform.config_dir = home_;
    fw::AppContext context;
    context.config.identifier = "com.harrowmint.app";
    auto built = fw::AppBuilder()
                     .plugin(std::make_unique<fw::WindowStatePlugin>(
                         std::vector<std::string>{"capture", "now-pill"}))
                     .build(platform, std::move(context));
    EXPECT_TRUE(built.ok());
    apps_.push_back(*built);
    return platform;
  }
  // Always the app of the most recent start().
  fw::App& app() { return apps_.back(); }

  // Builds a centred 800 x 600 window as the shell does, hidden unless asked.
  fake::FakeWindow& open(const std::string& label, bool visible = false) {
    fw::WindowConfig config;
    config.label = label;
    // These are the size and flags a window keeps when nothing is restored. That is why first-run
    // and corrupt-file tests expect width 800 to be saved.
    config.inner_size = {800, 600};
    config.center = true;
    config.visible = visible;
    EXPECT_TRUE(app().create_window(config).ok());
    return *platforms_.back()->window(label);
  }

  fs::path file() const { return home_ / "com.harrowmint.app" / ".window-state.json"; }

  void write_file(const std::string& text) {
    fs::create_directories(file().parent_path());
    std::ofstream(file()) << text;
  }

  fw::Json saved() const {
    std::ifstream in(file());
    // Reads the whole file into one string. A missing file gives empty text.
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return fw::Json::parse(text, nullptr, false);
  }

  fs::path home_;
  std::vector<std::unique_ptr<fake::FakePlatform>> platforms_;
  std::vector<fw::App> apps_;
};

TEST_F(WindowStateTest, FirstRunShowsAndFocusesTheWindowAsBuilt) {
  start();
  auto& main = open("main");
  // Although open() builds the window hidden, the plugin shows and focuses it. There is no resize
  // or move, since nothing is stored.
  EXPECT_EQ(main.log, (Log{"show", "focus"}));
  EXPECT_TRUE(main.visible);
  EXPECT_TRUE(main.focused);
}

// ---- restore, one row per stored state ----

struct RestoreCase {
  const char* name;
  std::string members;
  Log expected;
};

class WindowStateRestore : public WindowStateTest,
                           public ::testing::WithParamInterface<RestoreCase> {};

TEST_P(WindowStateRestore, AppliesTheStoredStateToTheNewWindow) {
  // The file is written before start() so it already exists when the plugin first reads it.
  write_file(main_entry(GetParam().members));
  start();
  EXPECT_EQ(open("main").log, GetParam().expected);
}

std::string members(const std::string& geometry, const std::string& flags) {
  return geometry + "," + flags;
}
constexpr const char* kGeometry = R"("width":1000,"height":700,"x":100,"y":80)";
constexpr const char* kPlain =
    R"("maximized":false,"fullscreen":false,"decorated":true,"visible":true)";

// The rows fix the order of steps. Undecorate comes before the geometry, resize before move, and
// maximize or full screen after the move. Show and focus follow only when the entry is stored as
// visible. A position that would put the window off screen, such as x 2500 or a title bar at y
// -600, is replaced by center. A small overhang such as x -7 is applied as stored.
INSTANTIATE_TEST_SUITE_P(
    Rows, WindowStateRestore,
    ::testing::Values(
        RestoreCase{"Visible", kNormalMembers, {"resize 1000x700", "move 100,80", "show", "focus"}},
        RestoreCase{"HiddenIsRestoredButNotShown",
                    members(kGeometry, R"("maximized":false,"fullscreen":false,)"
                                       R"("decorated":true,"visible":false)"),
                    {"resize 1000x700", "move 100,80"}},
        RestoreCase{"Maximized",
                    members(kGeometry, R"("maximized":true,"fullscreen":false,)"
                                       R"("decorated":true,"visible":true)"),
                    {"resize 1000x700", "move 100,80", "maximize", "show", "focus"}},
        RestoreCase{"FullScreen",
                    members(kGeometry, R"("maximized":false,"fullscreen":true,)"
                                       R"("decorated":true,"visible":true)"),
                    {"resize 1000x700", "move 100,80", "fullscreen", "show", "focus"}},
        RestoreCase{"Undecorated",
                    members(kGeometry, R"("maximized":false,"fullscreen":false,)"
                                       R"("decorated":false,"visible":true)"),
                    {"undecorate", "resize 1000x700", "move 100,80", "show", "focus"}},
        RestoreCase{"SnappedPastTheLeftEdgeStillApplies",
                    members(R"("width":960,"height":1040,"x":-7,"y":0)", kPlain),
                    {"resize 960x1040", "move -7,0", "show", "focus"}},
        RestoreCase{"OnAnUnpluggedMonitorIsCentredInstead",
                    members(R"("width":1000,"height":700,"x":2500,"y":80)", kPlain),
                    {"resize 1000x700", "center", "show", "focus"}},
        RestoreCase{"TitleBarAboveTheScreenIsCentredInstead",
                    members(R"("width":1000,"height":700,"x":100,"y":-600)", kPlain),
                    {"resize 1000x700", "center", "show", "focus"}}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- an unusable file counts as empty and is rewritten at exit ----

struct CorruptCase {
  const char* name;
  std::string text;
};

class WindowStateCorruptFile : public WindowStateTest,
                               public ::testing::WithParamInterface<CorruptCase> {};

// Every row has a bad value or shape, and each must lead to the first-run result: no restore, then
// show and focus. The exit must then replace the bad text with a valid object holding the built
// width 800 and the visibility the plugin gave the window.
TEST_P(WindowStateCorruptFile, OpensAsOnAFirstRunAndIsRewrittenAtExit) {
  write_file(GetParam().text);
  start();
  auto& main = open("main");
  EXPECT_EQ(main.log, (Log{"show", "focus"}));
  app().exit(0);
  const auto json = saved();
  ASSERT_TRUE(json.is_object()) << json;
  EXPECT_EQ(json["main"]["width"], 800);
  EXPECT_EQ(json["main"]["visible"], true);
}

// Well-formed JSON is refused too when an entry lacks a member, as in MissingMember with no flags,
// or has an unusable size, as in ZeroSize.
INSTANTIATE_TEST_SUITE_P(
    Fixtures, WindowStateCorruptFile,
    ::testing::Values(
        CorruptCase{"TruncatedJson", R"({"main":{"width":1000,"height":700,"x":10)"},
        CorruptCase{"WrongTypes", main_entry(R"("width":"1000","height":700.5,"x":100,"y":80,)"
                                             R"("maximized":"no","fullscreen":0,"decorated":true,)"
                                             R"("visible":true)")},
        CorruptCase{"MissingMember", main_entry(R"("width":1000,"height":700,"x":100,"y":80)")},
        CorruptCase{"ZeroSize", main_entry(R"("width":0,"height":0,"x":100,"y":80,)"
                                           R"("maximized":false,"fullscreen":false,)"
                                           R"("decorated":true,"visible":true)")},
        CorruptCase{"NotAnObject", R"([1, 2, 3])"}, CorruptCase{"Empty", ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(WindowStateTest, AValidEntryBesideABadOneIsStillRestored) {
  // Validity is judged per entry. main is restored, while other, whose width is a string, opens as
  // on a first run.
  write_file(R"({"main":)" + std::string("{") + kNormalMembers + R"(},"other":{"width":"x"}})");
  start();
  EXPECT_EQ(open("main").log, (Log{"resize 1000x700", "move 100,80", "show", "focus"}));
  EXPECT_EQ(open("other").log, (Log{"show", "focus"}));
}

// ---- save ----

TEST_F(WindowStateTest, ExitWritesAllSixAspects) {
  start();
  auto& main = open("main");
  // Decorated and visible are then changed only in the fake's fields, with no event raised. They
  // are still saved, so they must come from the window itself, not from events.
  user_sets_geometry(main, {12, 34}, {1111, 777});
  main.decorated = false;
  main.visible = false;
  app().exit(0);
  EXPECT_EQ(saved(), fw::Json::parse(R"({"main":{"width":1111,"height":777,"x":12,"y":34,
      "maximized":false,"fullscreen":false,"decorated":false,"visible":false}})"));
  // Written through a temporary file that is gone afterwards.
  EXPECT_EQ(std::distance(fs::directory_iterator(file().parent_path()), fs::directory_iterator()),
            1);
}

struct AwayCase {
  const char* name;
  bool maximized;
  bool fullscreen;
  bool minimized;
};

class WindowStateAwayFromNormal : public WindowStateTest,
                                  public ::testing::WithParamInterface<AwayCase> {};

// The flags are set between the two geometry changes. The second change, made while away from the
// normal state, must not replace the stored 1000 x 700 at 100,80. The stored flags match those
// set; minimized itself is not checked in the file.
TEST_P(WindowStateAwayFromNormal, StoresTheGeometryFromBefore) {
  start();
  auto& main = open("main");
  user_sets_geometry(main, {100, 80}, {1000, 700});
  main.maximized = GetParam().maximized;
  main.fullscreen = GetParam().fullscreen;
  main.minimized = GetParam().minimized;
  // What the system reports while maximized or full screen, or the icon's place when minimized.
  user_sets_geometry(main, {0, 0}, {1920, 1040});
  app().exit(0);
  const auto entry = saved()["main"];
  EXPECT_EQ(entry["width"], 1000);
  EXPECT_EQ(entry["height"], 700);
  EXPECT_EQ(entry["x"], 100);
  EXPECT_EQ(entry["y"], 80);
  EXPECT_EQ(entry["maximized"], GetParam().maximized);
  EXPECT_EQ(entry["fullscreen"], GetParam().fullscreen);
}

INSTANTIATE_TEST_SUITE_P(Rows, WindowStateAwayFromNormal,
                         ::testing::Values(AwayCase{"Maximized", true, false, false},
                                           AwayCase{"FullScreen", false, true, false},
                                           AwayCase{"Minimized", false, false, true},
                                           AwayCase{"MinimizedWhileMaximized", true, false, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(WindowStateTest, AMaximizeReportedBeforeItsStateStillStoresTheGeometryFromBefore) {
  start();
  auto& main = open("main");
  user_sets_geometry(main, {100, 80}, {1000, 700});
  // Here both events arrive while maximized is still false, and the flag is set only afterwards.
  // The saved geometry must still be the one from before.
  user_sets_geometry(main, {0, 0}, {1920, 1040});
  main.maximized = true;
  app().exit(0);
  const auto entry = saved()["main"];
  EXPECT_EQ(entry["width"], 1000);
  EXPECT_EQ(entry["x"], 100);
  EXPECT_EQ(entry["maximized"], true);
}

TEST_F(WindowStateTest, DenyListedWindowsAreNeitherRestoredNorSaved) {
  // Deny-listed entries are present in the file, yet neither is applied. The rewritten file also
  // drops them, so the result is an empty object.
  write_file(R"({"capture":)" + std::string("{") + kNormalMembers + R"(},"now-pill":{)" +
             kNormalMembers + "}}");
  start();
  auto& capture = open("capture");
  auto& pill = open("now-pill");
  EXPECT_TRUE(capture.log.empty());
  EXPECT_TRUE(pill.log.empty());
  user_sets_geometry(pill, {5, 5}, {300, 60});
  app().exit(0);
  EXPECT_EQ(saved(), fw::Json::object());
}

TEST_F(WindowStateTest, ADestroyedWindowKeepsItsLastStateForReopeningAndExit) {
  start();
  auto& main = open("main");
  user_sets_geometry(main, {40, 50}, {900, 650});
  // Destroying the window keeps its last normal geometry in memory. Reopening within the same run
  // restores it, and exit still saves it after the second destroy.
  main.raise(fw::WindowEvent(fw::WindowEvent::Kind::kDestroyed));
  auto& reopened = open("main");
  EXPECT_EQ(reopened.log, (Log{"resize 900x650", "move 40,50", "show", "focus"}));
  reopened.raise(fw::WindowEvent(fw::WindowEvent::Kind::kDestroyed));
  app().exit(0);
  EXPECT_EQ(saved()["main"]["x"], 40);
  EXPECT_EQ(saved()["main"]["width"], 900);
}

TEST_F(WindowStateTest, RecordsOfWindowsNotOpenedThisRunAreKept) {
  write_file(R"({"other":)" + std::string("{") + kNormalMembers + "}}");
  start();
  open("main");
  app().exit(0);
  // An entry for a window not opened this run is written back unchanged beside the new main entry.
  // Deny-listed entries, by contrast, are dropped, as shown above.
  EXPECT_EQ(saved()["other"]["width"], 1000);
  EXPECT_TRUE(saved().contains("main"));
}

TEST_F(WindowStateTest, RoundTripRestoresTheNextRun) {
  start();
  auto& first = open("main");
  user_sets_geometry(first, {100, 80}, {1000, 700});
  first.maximized = true;
  // Geometry reported while maximized is not stored. The next run gets the size and place from
  // before, followed by maximize.
  user_sets_geometry(first, {0, 0}, {1920, 1040});
  app().exit(0);

  start();
  auto& second = open("main");
  EXPECT_EQ(second.log, (Log{"resize 1000x700", "move 100,80", "maximize", "show", "focus"}));
}

TEST_F(WindowStateTest, AFailedReplaceIsDroppedAndLeavesNoTemporaryFile) {
  // The file's name is taken by a directory that cannot be replaced.
  fs::create_directories(file() / "keep");
  start();
  open("main");
  // Exit must still complete. Afterwards the directory at the file's name is untouched, and the
  // parent holds nothing else, so no temporary file is left behind.
  app().exit(0);
  EXPECT_TRUE(fs::is_directory(file()));
  EXPECT_EQ(std::distance(fs::directory_iterator(file().parent_path()), fs::directory_iterator()),
            1);
}

TEST_F(WindowStateTest, NothingIsWrittenWhenThereIsNothingToKeep) {
  start();
  open("capture");
  app().exit(0);
  // With only a deny-listed window and no earlier file, exit does not even create the identifier
  // directory.
  EXPECT_FALSE(fs::exists(file().parent_path()));
}

}  // namespace
}  // namespace hm
