/*
 * Tests the JSON file helpers against real files in a fresh temporary directory for each test.
 * Reading a missing file yields an empty optional, writes create parent directories and replace
 * the file whole, and reads refuse oversized or non-regular files. A failed write leaves the
 * previous file in place and no temporary file behind. slurp, put and names_in read, write and
 * list files directly, so each check sees the disk rather than the helpers' own view. The last
 * test plants temporary-looking files and checks which of them the stale-file sweep removes.
 */
#include "framework/json_file.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "file_size_limit.h"
#include "framework/file_replace.h"

namespace hm {
namespace {

namespace fs = std::filesystem;

// Reads in binary mode so the comparisons see the exact bytes the helpers wrote.
std::string slurp(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void put(const fs::path& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

// Directory order is unspecified, so tests that expect more than one name compare counts or sizes
// instead of the whole vector.
std::vector<std::string> names_in(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir))
    names.push_back(entry.path().filename().string());
  return names;
}

// A parser that hands the text back unchanged, so a read returns the file's bytes.
fw::Result<std::string> as_text(std::string_view text) {
  return std::string(text);
}

class JsonFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A random suffix keeps tests and parallel runs out of each other's directories;
    // create_directories returns false when the directory already existed, which fails the test.
    dir_ = fs::temp_directory_path() / ("hm-jsonfile-" + std::to_string(std::random_device{}()));
    ASSERT_TRUE(fs::create_directories(dir_));
  }
  void TearDown() override {
    // The error_code overload keeps a failed cleanup from throwing out of TearDown.
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  fs::path dir_;
};

TEST_F(JsonFileTest, WritesCreateTheDirectoriesAndReadBackThroughTheCallersParser) {
  const fs::path file = dir_ / "a" / "b" / "state.json";
  // A file that does not exist is a successful read with no value, not an error.
  EXPECT_FALSE(fw::read_json_file(file, 100, as_text).value().has_value()) << "missing: none";
  ASSERT_TRUE(fw::write_json_file(file, "{\"k\":1}").ok());
  // The second write replaces the first, so the read below must see k:2.
  ASSERT_TRUE(fw::write_json_file(file, "{\"k\":2}").ok());
  auto read = fw::read_json_file(file, 100, as_text);
  ASSERT_TRUE(read.ok());
  EXPECT_EQ(read.value(), std::optional<std::string>("{\"k\":2}"));
  EXPECT_EQ(names_in(file.parent_path()), std::vector<std::string>{"state.json"})
      << "no temporary file is left behind";

  // An error from the caller's parser comes back as the read's own error, with its code kept.
  auto refused = fw::read_json_file(file, 100, [](std::string_view) -> fw::Result<int> {
    return fw::Error::make("parse", "not ours");
  });
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error().code, "parse");
}

TEST_F(JsonFileTest, ReadingRefusesWhatIsNotASmallRegularFile) {
  // The size limit is inclusive: 101 bytes fail at a limit of 100 and pass at a limit of 101.
  put(dir_ / "big.json", std::string(101, ' '));
  EXPECT_FALSE(fw::read_small_file(dir_ / "big.json", 100).ok());
  EXPECT_TRUE(fw::read_small_file(dir_ / "big.json", 101).ok());
  fs::create_directory(dir_ / "dir.json");
  EXPECT_FALSE(fw::read_small_file(dir_ / "dir.json", 100).ok());
}

TEST_F(JsonFileTest, AFailedWriteLeavesTheOldFileWhole) {
  const fs::path file = dir_ / "prefs.json";
  const std::string old_text = "{\"old\":true}";
  ASSERT_TRUE(fw::write_json_file(file, old_text).ok());

  {
    // The limit holds only while full_disk lives; the braces end it before the checks below run.
    test::FileSizeLimit full_disk(4);
    EXPECT_FALSE(fw::write_json_file(file, std::string(4096, 'x')).ok());
  }
  EXPECT_EQ(slurp(file), old_text) << "disk full";
  // Only the original file is left, with no temporary beside it.
  EXPECT_EQ(names_in(dir_), std::vector<std::string>{"prefs.json"});

  // The rename cannot happen: the target has turned into a non-empty directory.
  const fs::path blocked = dir_ / "blocked.json";
  fs::create_directories(blocked / "inside");
  EXPECT_FALSE(fw::write_json_file(blocked, "{}").ok());
  EXPECT_TRUE(fs::is_directory(blocked / "inside"));
  // Only prefs.json and blocked.json remain in the directory.
  EXPECT_EQ(names_in(dir_).size(), 2u) << "the temporary file is removed";

  // The directory cannot be made: nothing is written at all.
  EXPECT_FALSE(fw::write_json_file(file / "below.json", "{}").ok());
  EXPECT_EQ(slurp(file), old_text);
}

TEST_F(JsonFileTest, TemporaryFilesOfKilledWritersAreRemovedAndNothingElse) {
  // Above the highest pid Linux can hand out: a writer that surely no longer runs.
  const std::string gone = "4194305";
  const std::string self = std::to_string(::getpid());
  struct Row {
    const char* what;
    std::string name;
    bool directory;
    bool kept;
  };
  const std::vector<Row> rows = {
      {"left by a killed writer", "prefs.json.tmp-" + gone + "-0-123456", false, false},
      {"the second of a killed writer", "prefs.json.tmp-" + gone + "-17-9", false, false},
      {"this process's write in flight", "prefs.json.tmp-" + self + "-0-1", false, true},
      {"a running process's write in flight", "prefs.json.tmp-1-0-1", false, true},
      {"the file itself", "prefs.json", false, true},
      {"another file's", "other.json.tmp-" + gone + "-0-1", false, true},
      {"not the name we make", "prefs.json.tmp-" + gone + "-0", false, true},
      {"not the name we make either", "prefs.json.tmp-" + gone + "-0-1-2", false, true},
      {"a name with letters", "prefs.json.tmp-" + gone + "-0-1x", false, true},
      {"a pid beyond any", "prefs.json.tmp-99999999999-0-1", false, true},
      {"a directory", "prefs.json.tmp-" + gone + "-0-2", true, true},
  };
  for (const Row& row : rows) {
    if (row.directory) {
      fs::create_directory(dir_ / row.name);
    } else {
      put(dir_ / row.name, "{\"half\":");
    }
  }
  fw::remove_stale_temporary_files(dir_ / "prefs.json");
  const auto left = names_in(dir_);
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    // Exactly one copy is expected for kept names, and none for removed ones.
    EXPECT_EQ(std::count(left.begin(), left.end(), row.name), row.kept ? 1 : 0) << row.name;
  }
}

}  // namespace
}  // namespace hm
