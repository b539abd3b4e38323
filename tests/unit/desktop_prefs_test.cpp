/*
 * Tests the desktop preferences file under the app's configuration folder. load_prefs reads the
 * file on every call and falls back to defaults when it is missing or damaged. update_prefs
 * applies one change to the current record and writes the whole file back. The pending pill
 * position in the global PILL_POS is merged into every update without being consumed. Further
 * cases cover failing writes, a missing configuration folder, and concurrent writers beside a
 * reader.
 */
#include "main/desktop_prefs.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "desktop_prefs_print.h"
#include "fake/fake_platform.h"
#include "file_size_limit.h"
#include "framework/app.h"

namespace hm {
namespace {

namespace fs = std::filesystem;

// Reads the file as raw bytes, so comparisons see exactly what was written.
std::string slurp(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// An application on the in-memory backend whose configuration home is a fresh folder.
class PrefsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // PILL_POS is process-wide; clearing it before and after each test keeps one test's pending
    // position out of the next.
    set_pending(std::nullopt);
    fw::AppContext context;
    // The identifier names the folder below config_dir that holds the preferences file.
    context.config.identifier = "com.harrowmint.app";
    auto built = fw::AppBuilder().build(platform_, std::move(context));
    ASSERT_TRUE(built.ok());
    app_.emplace(*built);
  }
  void TearDown() override { set_pending(std::nullopt); }

  static void set_pending(std::optional<PillPosition> position) { *PILL_POS.lock() = position; }

  fw::App& app() { return *app_; }
  fs::path file() const {
    return platform_.config_dir / "com.harrowmint.app" / "desktop-prefs.json";
  }
  void write(const std::string& text) {
    fs::create_directories(file().parent_path());
    std::ofstream(file(), std::ios::binary) << text;
  }

  fake::FakePlatform platform_;
  std::optional<fw::App> app_;
};

TEST_F(PrefsTest, NoFileReadsAsDefaultsAndTheFirstChangeWritesAllKeys) {
  EXPECT_EQ(prefs_path(app()), file());
  EXPECT_EQ(load_prefs(app()), DesktopPrefs{});
  EXPECT_FALSE(fs::exists(file().parent_path())) << "reading creates nothing";

  // serialize_prefs writes every field, so the new file holds all keys even though only one
  // changed.
  const DesktopPrefs updated = update_prefs(app(), prefs_change::SetStopReminders{true});
  DesktopPrefs expected;
  expected.stop_reminders_enabled = true;
  EXPECT_EQ(updated, expected);
  EXPECT_EQ(slurp(file()), serialize_prefs(expected));
  EXPECT_EQ(load_prefs(app()), expected) << "nothing cached: the next reader loads the file";
}

TEST_F(PrefsTest, ADamagedFileReadsAsDefaultsAndTheNextChangeRewritesIt) {
  // Each of these reads as the default record. The next change replaces it with a file built from
  // defaults plus that change.
  for (const char* damaged : {R"({"pillVisible":true,"pillX":12.0})", "{\"pillVisible\":tr",
                              "\xEF\xBB\xBF{\"pillVisible\":true}"}) {
    write(damaged);
    EXPECT_EQ(load_prefs(app()), DesktopPrefs{}) << damaged;
    update_prefs(app(), prefs_change::SetStopReminders{true});
    DesktopPrefs expected;
    expected.stop_reminders_enabled = true;
    EXPECT_EQ(slurp(file()), serialize_prefs(expected)) << damaged;
  }
  // An unknown key is gone after the next change; the known ones stay.
  write(R"({"extra":[1,2],"pillVisible":true})");
  update_prefs(app(), prefs_change::RecordAutostartAsked{});
  EXPECT_EQ(slurp(file()).find("extra"), std::string::npos);
  EXPECT_TRUE(load_prefs(app()).pill_visible);
}

struct ChangeCase {
  const char* name;
  PrefsChange change;
  DesktopPrefs from;
  DesktopPrefs expected;
};

std::ostream& operator<<(std::ostream& os, const ChangeCase& c) {
  return os << c.name;
}

DesktopPrefs visible_pill() {
  DesktopPrefs p;
  p.pill_visible = true;
  p.pill_x = 5;
  p.pill_y = 6;
  return p;
}

DesktopPrefs changed(DesktopPrefs p, void (*change)(DesktopPrefs&)) {
  change(p);
  return p;
}

class PrefsChanges : public PrefsTest, public ::testing::WithParamInterface<ChangeCase> {};

TEST_P(PrefsChanges, ChangeOnlyTheirFields) {
  // save_prefs writes the starting record directly, so the update has to read it from disk.
  ASSERT_TRUE(save_prefs(file(), GetParam().from).ok());
  EXPECT_EQ(update_prefs(app(), GetParam().change), GetParam().expected);
  EXPECT_EQ(load_prefs(app()), GetParam().expected);
}

// RecordStopAlerts sets the day, the 30-minute flag and the stop flag together. Recording with the
// stop flag false clears a stop flag set earlier. An empty day with both flags false restores the
// defaults.
INSTANTIATE_TEST_SUITE_P(
    Prefs, PrefsChanges,
    ::testing::Values(
        ChangeCase{"HidePillOnClose", prefs_change::HidePillOnClose{}, visible_pill(),
                   changed(visible_pill(), [](DesktopPrefs& p) { p.pill_visible = false; })},
        ChangeCase{"ShowPill", prefs_change::SetPillVisible{true}, DesktopPrefs{},
                   changed({}, [](DesktopPrefs& p) { p.pill_visible = true; })},
        ChangeCase{"HidePill", prefs_change::SetPillVisible{false}, visible_pill(),
                   changed(visible_pill(), [](DesktopPrefs& p) { p.pill_visible = false; })},
        ChangeCase{"RecordAutostartAsked", prefs_change::RecordAutostartAsked{}, visible_pill(),
                   changed(visible_pill(), [](DesktopPrefs& p) { p.autostart_asked = true; })},
        ChangeCase{"RecordStopAlerts", prefs_change::RecordStopAlerts{"2026-12-13", true, false},
                   changed({}, [](DesktopPrefs& p) { p.stop_alerts_fired_stop = true; }),
                   changed({},
                           [](DesktopPrefs& p) {
                             p.stop_alerts_day = "2026-12-13";
                             p.stop_alerts_fired_30m = true;
                           })},
        ChangeCase{"ClearStopAlerts", prefs_change::RecordStopAlerts{std::nullopt, false, false},
                   changed({},
                           [](DesktopPrefs& p) {
                             p.stop_alerts_day = "2026-12-12";
                             p.stop_alerts_fired_30m = true;
                           }),
                   DesktopPrefs{}},
        ChangeCase{"RemindersOff", prefs_change::SetStopReminders{false},
                   changed({}, [](DesktopPrefs& p) { p.stop_reminders_enabled = true; }),
                   DesktopPrefs{}},
        ChangeCase{"WritePillPosition", prefs_change::WritePillPosition{{-10, 20}}, visible_pill(),
                   changed(visible_pill(),
                           [](DesktopPrefs& p) {
                             p.pill_x = -10;
                             p.pill_y = 20;
                           })}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PrefsTest, EveryCycleCopiesThePendingPillPositionAndAWrittenPositionWins) {
  // A pending position that no change writes still reaches the file on any cycle.
  set_pending(PillPosition{300, -40});
  update_prefs(app(), prefs_change::SetStopReminders{true});
  DesktopPrefs read = load_prefs(app());
  EXPECT_EQ(read.pill_x, 300);
  EXPECT_EQ(read.pill_y, -40);
  EXPECT_EQ(*PILL_POS.lock(), (PillPosition{300, -40})) << "the merge does not take it";

  // An explicit position write replaces the pending one in the written record.
  update_prefs(app(), prefs_change::WritePillPosition{{1, 2}});
  read = load_prefs(app());
  EXPECT_EQ(read.pill_x, 1);
  EXPECT_EQ(read.pill_y, 2);
}

TEST_F(PrefsTest, WithoutADirectoryNothingIsReadOrWritten) {
  const fs::path home = platform_.config_dir;
  // With no configuration folder, prefs_path is empty; the update still returns the changed
  // record, but nothing is written.
  platform_.config_dir.clear();
  EXPECT_EQ(prefs_path(app()), std::nullopt);
  EXPECT_TRUE(update_prefs(app(), prefs_change::SetStopReminders{true}).stop_reminders_enabled);
  EXPECT_EQ(load_prefs(app()), DesktopPrefs{});
  platform_.config_dir = home;
  EXPECT_FALSE(fs::exists(file()));
}

TEST_F(PrefsTest, AWriteThatFailsIsDroppedAndTheOldFileStays) {
  update_prefs(app(), prefs_change::SetPillVisible{true});
  const std::string before = slurp(file());
  {
    // While full_disk is in scope, writing the file fails.
    test::FileSizeLimit full_disk(16);
    EXPECT_FALSE(save_prefs(file(), DesktopPrefs{}).ok());
    EXPECT_TRUE(update_prefs(app(), prefs_change::SetStopReminders{true}).stop_reminders_enabled)
        << "the cycle still returns the changed record";
  }
  // The failed write leaves the previous file whole.
  EXPECT_EQ(slurp(file()), before);
  EXPECT_FALSE(load_prefs(app()).stop_reminders_enabled);
}

// Threads changing different fields at once lose none of their changes, and a reader beside
// them only ever sees a whole file.
TEST_F(PrefsTest, ConcurrentCyclesKeepEveryChangeAndReadersSeeWholeFiles) {
  // Loops run from 0 through 40, so each writer's last value uses i = 40: even, hence true, and
  // position (40, -40).
  constexpr int kRounds = 40;
  std::atomic<bool> writing{true};
  std::atomic<int> reads{0};
  std::atomic<int> invalid{0};
  std::thread reader([&] {
    while (writing.load()) {
      // The file may not exist before the first write.
      if (!fs::exists(file())) continue;
      const std::string text = slurp(file());
      // Any read that fails to parse means the reader saw a partly written file.
      if (!parse_prefs(text)) ++invalid;
      ++reads;
    }
  });

  std::vector<std::thread> writers;
  writers.emplace_back([&] {
    for (int i = 0; i <= kRounds; ++i)
      update_prefs(app(), prefs_change::SetPillVisible{i % 2 == 0});
  });
  writers.emplace_back([&] {
    for (int i = 0; i <= kRounds; ++i)
      update_prefs(app(), prefs_change::SetStopReminders{i % 2 == 0});
  });
  writers.emplace_back([&] {
    for (int i = 0; i <= kRounds; ++i)
      update_prefs(app(),
                   prefs_change::RecordStopAlerts{"day-" + std::to_string(i), true, i % 2 == 0});
  });
  writers.emplace_back([&] {
    for (int i = 0; i <= kRounds; ++i)
      update_prefs(app(), prefs_change::WritePillPosition{{i, -i}});
  });
  writers.emplace_back([&] { update_prefs(app(), prefs_change::RecordAutostartAsked{}); });
  for (auto& t : writers)
    t.join();
  writing = false;
  reader.join();

  DesktopPrefs expected;
  expected.autostart_asked = true;
  expected.pill_visible = true;
  expected.pill_x = kRounds;
  expected.pill_y = -kRounds;
  expected.stop_reminders_enabled = true;
  expected.stop_alerts_day = "day-" + std::to_string(kRounds);
  expected.stop_alerts_fired_30m = true;
  expected.stop_alerts_fired_stop = true;
  // Every field ends at its own writer's last value, so no cycle overwrote another writer's change
  // with a stale record.
  EXPECT_EQ(load_prefs(app()), expected);
  EXPECT_EQ(invalid.load(), 0) << "of " << reads.load() << " reads";
  EXPECT_EQ(std::distance(fs::directory_iterator(file().parent_path()), fs::directory_iterator{}),
            1)
      << "no temporary file is left behind";
}

}  // namespace
}  // namespace hm
