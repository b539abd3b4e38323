#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "platform/gtk/xdg_autostart.h"
#include "platform/gtk/xdg_autostart_entry.h"

namespace hm {
namespace {

namespace fs = std::filesystem;

struct ExecCase {
  const char* name;
  std::vector<std::string> argv;
  std::string exec;
};

std::ostream& operator<<(std::ostream& os, const ExecCase& c) {
  return os << c.name;
}

class ExecValue : public ::testing::TestWithParam<ExecCase> {};

TEST_P(ExecValue, QuotesEveryArgument) {
  EXPECT_EQ(gtk::desktop_exec_value(GetParam().argv), GetParam().exec);
}

INSTANTIATE_TEST_SUITE_P(
    Autostart, ExecValue,
    ::testing::Values(
        ExecCase{"Plain",
                 {"/usr/bin/harrowmint-desktop", "--autostart"},
                 R"("/usr/bin/harrowmint-desktop" "--autostart")"},
        ExecCase{"Space", {"/opt/My Apps/hm"}, R"("/opt/My Apps/hm")"},
        // Quoting adds a backslash, then the key file's escape doubles every backslash.
        ExecCase{"QuoteDollarBacktick", {"/a\"b$c`d"}, R"("/a\\"b\\$c\\`d")"},
        ExecCase{"Backslash", {"/a\\b"}, R"("/a\\\\b")"},
        ExecCase{"PercentIsNoFieldCode", {"/100%/hm"}, R"("/100%%/hm")"},
        ExecCase{"LineBreak", {"/a\nb"}, R"("/a\nb")"}),
    [](const auto& info) { return std::string(info.param.name); });

struct ActiveCase {
  const char* name;
  std::string entry;
  std::vector<std::string> desktops;
  bool active;
};

std::ostream& operator<<(std::ostream& os, const ActiveCase& c) {
  return os << c.name;
}

class EntryActive : public ::testing::TestWithParam<ActiveCase> {};

TEST_P(EntryActive, ReadsHiddenAndDesktopLists) {
  EXPECT_EQ(gtk::autostart_entry_active(GetParam().entry, GetParam().desktops), GetParam().active);
}

const std::string kHead = "[Desktop Entry]\nType=Application\nExec=hm\n";

INSTANTIATE_TEST_SUITE_P(
    Autostart, EntryActive,
    ::testing::Values(
        ActiveCase{
            "Ours", gtk::autostart_entry_text("Harrowmint", {"/hm", "--autostart"}), {}, true},
        ActiveCase{"Hidden", kHead + "Hidden=true\n", {"GNOME"}, false},
        ActiveCase{"HiddenFalse", kHead + "Hidden = false\n", {"GNOME"}, true},
        ActiveCase{"HiddenInOtherGroup", kHead + "[Desktop Action x]\nHidden=true\n", {}, true},
        ActiveCase{"OnlyShowInOurs", kHead + "OnlyShowIn=KDE;GNOME;\n", {"ubuntu", "GNOME"}, true},
        ActiveCase{"OnlyShowInOthers", kHead + "OnlyShowIn=KDE;\n", {"GNOME"}, false},
        ActiveCase{"OnlyShowInNoDesktop", kHead + "OnlyShowIn=KDE;\n", {}, false},
        ActiveCase{"NotShowInOurs", kHead + "NotShowIn=XFCE;GNOME\n", {"GNOME"}, false},
        ActiveCase{"NotShowInOthers", kHead + "NotShowIn=XFCE;\n", {"GNOME"}, true}),
    [](const auto& info) { return std::string(info.param.name); });

class XdgAutostartTest : public ::testing::Test {
 protected:
  void SetUp() override {
    home_ = fs::temp_directory_path() / ("hm-autostart-" + std::to_string(std::random_device{}()));
    entry_ = home_ / "autostart" / "com.harrowmint.app.desktop";
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(home_, ec);
  }
  fs::path home_;
  fs::path entry_;
};

TEST_F(XdgAutostartTest, EnableWritesTheEntryDisableRemovesItAndHandEditsAreSeen) {
  gtk::XdgAutostart autostart(entry_, "Harrowmint", {"/usr/bin/harrowmint-desktop", "--autostart"});
  EXPECT_EQ(autostart.is_enabled().value(), false);
  ASSERT_TRUE(autostart.enable().ok());
  EXPECT_EQ(autostart.is_enabled().value(), true);
  std::ifstream in(entry_);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(text.find("\nExec=\"/usr/bin/harrowmint-desktop\" \"--autostart\"\n"),
            std::string::npos)
      << text;

  std::ofstream(entry_, std::ios::app) << "Hidden=true\n";
  EXPECT_EQ(autostart.is_enabled().value(), false) << "hidden by hand";
  ASSERT_TRUE(autostart.enable().ok());
  EXPECT_EQ(autostart.is_enabled().value(), true) << "enabling rewrites the whole entry";

  fs::remove(entry_);
  EXPECT_EQ(autostart.is_enabled().value(), false) << "removed by hand";
  ASSERT_TRUE(autostart.enable().ok());
  ASSERT_TRUE(autostart.disable().ok());
  EXPECT_FALSE(fs::exists(entry_));
  EXPECT_TRUE(autostart.disable().ok()) << "already gone";

  fs::create_directories(entry_);
  EXPECT_FALSE(autostart.is_enabled().ok()) << "an entry that cannot be read is an error";
}

}  // namespace
}  // namespace hm
