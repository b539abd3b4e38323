/*
 * Tests the XDG autostart support: building the Exec value and entry text, deciding whether an
 * entry's text is active for the current desktops, and XdgAutostart, which enables, disables and
 * reports an entry file. is_enabled is tested against entries written by the class, edited by
 * hand, or written in other valid and invalid forms. In the shown rows it reports enabled only
 * when the entry would start this very program with --autostart. Each fixture test works in its
 * own temporary home, which is removed afterwards.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "framework/png_image.h"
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

// Printing the case by name gives readable parameter output in failure messages.
std::ostream& operator<<(std::ostream& os, const ExecCase& c) {
  return os << c.name;
}

class ExecValue : public ::testing::TestWithParam<ExecCase> {};

TEST_P(ExecValue, QuotesEveryArgument) {
  EXPECT_EQ(gtk::desktop_exec_value(GetParam().argv), GetParam().exec);
}

// Traces: quoting turns one backslash into two, then the key-file escape doubles them to four. A
// percent sign is doubled so it is not read as a field code. A real line break becomes the two
// characters backslash and n.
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

// A minimal entry header, to which each row appends one key.
const std::string kHead = "[Desktop Entry]\nType=Application\nExec=hm\n";

// Only keys in the [Desktop Entry] group count, and spaces around = are allowed. OnlyShowIn needs
// one of the given desktops, so an empty list fails it. NotShowIn matches a last item that has no
// trailing semicolon.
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
    // Only paths are chosen here, and nothing is created. enable must therefore create the
    // autostart folder itself, as the first test's enable on a fresh home shows.
    home_ = fs::temp_directory_path() / ("hm-autostart-" + std::to_string(std::random_device{}()));
    entry_ = home_ / "autostart" / "com.harrowmint.app.desktop";
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(home_, ec);
  }
  std::string read(const fs::path& path) const {
    // Binary mode returns the bytes exactly as written, for both the entry text and the PNG icon.
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  void write(const std::string& text) const {
    fs::create_directories(entry_.parent_path());
    std::ofstream(entry_, std::ios::binary) << text;
  }
  fs::path home_;
  fs::path entry_;
};

TEST_F(XdgAutostartTest, EnableWritesTheEntryDisableRemovesItAndHandEditsAreSeen) {
  gtk::XdgAutostart autostart(entry_, "Harrowmint", {"/usr/bin/harrowmint-desktop", "--autostart"});
  EXPECT_EQ(autostart.is_enabled().value(), false);
  ASSERT_TRUE(autostart.enable().ok());
  EXPECT_EQ(autostart.is_enabled().value(), true);
  const std::string text = read(entry_);
  EXPECT_NE(text.find("\nExec=\"/usr/bin/harrowmint-desktop\" \"--autostart\"\n"),
            std::string::npos)
      << text;

  // A key appended by hand is seen on the next is_enabled, so the state is read from the file each
  // time.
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

  // A directory at the entry's path cannot be read as an entry.
  fs::create_directories(entry_);
  EXPECT_FALSE(autostart.is_enabled().ok()) << "an entry that cannot be read is an error";
}

// The program lives in a folder whose name has a space, as "/opt/My Apps" would.
struct EntryCase {
  const char* name;
  // The entry's text for the program at `program`, in the temporary home `home`; none: no file.
  std::optional<std::string> (*entry)(const std::string& program, const std::string& home);
  bool enabled;
};

std::ostream& operator<<(std::ostream& os, const EntryCase& c) {
  return os << c.name;
}

std::string entry_with_exec(const std::string& exec) {
  return "[Desktop Entry]\nType=Application\nName=Harrowmint\nExec=" + exec + "\n";
}

std::string ours(const std::string& program) {
  return gtk::autostart_entry_text("Harrowmint", {program, "--autostart"});
}

class EntryStartsTheProgram : public XdgAutostartTest,
                              public ::testing::WithParamInterface<EntryCase> {
 protected:
  void SetUp() override {
    XdgAutostartTest::SetUp();
    // The program is a real file in a folder whose name has a space, with a symlink to it at the
    // home root. Rows can then test quoting, backslash escaping and link resolution against one
    // path.
    program_ = home_ / "My Apps" / "harrowmint-desktop";
    fs::create_directories(program_.parent_path());
    std::ofstream(program_) << "#!/bin/sh\n";
    fs::create_symlink(program_, home_ / "linked-program");
  }
  fs::path program_;
};

TEST_P(EntryStartsTheProgram, OnlyWhenTheSessionWouldStartThisProgramHidden) {
  // A row that returns no text leaves no entry file at all.
  if (auto text = GetParam().entry(program_.string(), home_.string())) write(*text);
  gtk::XdgAutostart autostart(entry_, "Harrowmint", {program_.string(), "--autostart"});
  const auto enabled = autostart.is_enabled();
  // Every row, garbage included, must give a value rather than an error. Only that value differs
  // from row to row.
  ASSERT_TRUE(enabled.ok()) << enabled.error().text();
  EXPECT_EQ(*enabled, GetParam().enabled);
}

INSTANTIATE_TEST_SUITE_P(
    Autostart, EntryStartsTheProgram,
    ::
        testing::Values(EntryCase{"Ours",
                                  [](auto& p, auto&) -> std::optional<std::string> {
                                    return ours(p);
                                  },
                                  true},
                        EntryCase{"Missing",
                                  [](auto&, auto&) -> std::optional<std::string> { return {}; },
                                  false},
                        EntryCase{"Hidden",
                                  [](auto& p, auto&) -> std::optional<std::string> {
                                    return ours(p) + "Hidden=true\n";
                                  },
                                  false},
                        EntryCase{"SwitchedOffForGnome",
                                  [](auto& p, auto&) -> std::optional<std::string> {
                                    return ours(p) + "X-GNOME-Autostart-enabled=false\n";
                                  },
                                  false},
                        EntryCase{"AnotherProgram",
                                  [](auto&, auto&) -> std::optional<std::string> {
                                    return entry_with_exec("/bin/sh --autostart");
                                  },
                                  false},
                        EntryCase{"StalePathAfterAMove",
                                  [](auto&, auto& h) -> std::optional<std::string> {
                                    // The same file name under a folder that does not exist does
                                    // not count, so the full path is compared, not only the name.
                                    return ours(h + "/Old Place/harrowmint-desktop");
                                  },
                                  false},
                        EntryCase{"WithoutTheLaunchArgument",
                                  [](auto& p, auto&) -> std::optional<std::string> {
                                    // The right program without --autostart does not count.
                                    return entry_with_exec("\"" + p + "\"");
                                  },
                                  false},
                        EntryCase{"QuotedPathWithSpacesAndAFieldCode",
                                  [](auto& p, auto&) -> std::optional<std::string> {
                                    // A trailing field code after the arguments does not stop the
                                    // entry from counting.
                                    return entry_with_exec("\"" + p + "\" --autostart %U");
                                  },
                                  true},
                        EntryCase{"SpaceEscapedWithABackslash",
                                  [](auto&, auto& h) -> std::optional<std::string> {
                                    return entry_with_exec(
                                        h + "/My\\\\ Apps/harrowmint-desktop --autostart");
                                  },
                                  true},
                        EntryCase{"ALinkToTheProgram",
                                  [](auto&, auto& h) -> std::optional<std::string> {
                                    // A symlink to the program counts as the program itself.
                                    return entry_with_exec(h + "/linked-program --autostart");
                                  },
                                  true},
                        EntryCase{"UnclosedQuote",
                                  [](auto& p, auto&) -> std::optional<std::string> {
                                    // An unclosed quote makes the Exec value unusable, which gives
                                    // false rather than an error.
                                    return entry_with_exec("\"" + p + " --autostart");
                                  },
                                  false},
                        EntryCase{"NoDesktopEntryGroup",
                                  [](auto& p, auto&) -> std::optional<std::string> {
                                    // Without the group header, the Exec key is not read.
                                    return "Exec=\"" + p + "\" --autostart\n";
                                  },
                                  false},
                        EntryCase{
                            "Garbage",
                            [](auto&, auto&) -> std::optional<std::string> {
                              // The length argument keeps all 17 bytes as written, even past a
                              // zero byte.
                              return std::string("\x89PNG\r\n\x1a\n\0\xff[Desktop", 17);
                            },
                            false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(XdgAutostartTest, EnablingOverAStaleOrSwitchedOffEntryWritesOneThatStartsTheProgram) {
  const fs::path program = "/opt/harrowmint/harrowmint-desktop";
  const fs::path icon_file = home_ / "data" / "com.harrowmint.app.png";
  // A 2 x 1 image with four bytes per pixel. The file written at icon_file must decode back to an
  // equal image.
  fw::RgbaImage icon{2, 1, {255, 0, 0, 255, 0, 0, 255, 128}};
  gtk::XdgAutostart autostart(entry_, "Harrowmint", {program.string(), "--autostart"},
                              gtk::XdgAutostart::Icon{icon_file, icon});
  // A stale path and an explicit switch-off both read as disabled. enable must replace either with
  // an entry that reads as enabled, names the icon file by its full path and writes that icon as a
  // PNG.
  for (const std::string& before :
       {gtk::autostart_entry_text("Harrowmint", {"/old/harrowmint-desktop", "--autostart"}),
        gtk::autostart_entry_text("Harrowmint", {program.string(), "--autostart"}) +
            "X-GNOME-Autostart-enabled=false\n"}) {
    write(before);
    ASSERT_EQ(autostart.is_enabled().value(), false) << before;
    ASSERT_TRUE(autostart.enable().ok());
    EXPECT_EQ(autostart.is_enabled().value(), true) << read(entry_);
    EXPECT_NE(read(entry_).find("\nIcon=" + icon_file.string() + "\n"), std::string::npos)
        << read(entry_);
    const std::string png = read(icon_file);
    const auto decoded =
        fw::decode_png(std::span(reinterpret_cast<const unsigned char*>(png.data()), png.size()));
    ASSERT_TRUE(decoded.ok()) << "the icon the entry names is not a PNG";
    EXPECT_EQ(*decoded, icon);
  }
}

}  // namespace
}  // namespace hm
