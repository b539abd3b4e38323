#pragma once

// What every foreground-window backend does alike, as one typed suite: the in-memory double runs
// it in the unit tests, the X11 backend on a live X display (test_x11_io.py). An environment type
// `Env` sets up the desktop and gives
//   std::unique_ptr<fw::ForegroundWindowBackend> open();  // a query, as the platform makes it
//   void front_none();                      // no window is in front
//   void front_other(const FrontWindow&);   // another program's window is in front, focused
//   void front_ours();                      // a window of this program is in front, focused
//   void own_selection(SelectionOwner, const std::string& bytes);  // who owns the selection
//                                           // kept apart from the clipboard, offering `bytes`
// and is default-constructible; one is made per test.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "framework/facilities/foreground_window.h"

namespace hm::contract {

struct FrontWindow {
  std::string title;
  std::string app;
  bool terminal = false;  // a terminal, where Ctrl+C interrupts
};

enum class SelectionOwner {
  kFront,   // the program whose window is in front
  kBehind,  // another program, not in front
  kUs,      // this program
};

template <class Env>
class ForegroundWindowContract : public ::testing::Test {
 protected:
  std::unique_ptr<fw::ForegroundWindowBackend> open() {
    auto front = env.open();
    EXPECT_NE(front, nullptr);
    return front;
  }

  Env env;
};

TYPED_TEST_SUITE_P(ForegroundWindowContract);

inline const FrontWindow kFrontWindows[] = {
    {"Notizen \u00fcber \u2713 \U0001F600", "notes-app", false},
    {"~/src: make", "term-app", true},
};

TYPED_TEST_P(ForegroundWindowContract, DescribesAnotherProgramInFront) {
  for (const FrontWindow& row : kFrontWindows) {
    SCOPED_TRACE(row.app);
    this->env.front_other(row);
    auto front = this->open();
    ASSERT_TRUE(front);
    auto info = front->describe();
    ASSERT_TRUE(info.ok()) << info.error().text();
    EXPECT_EQ(info->title, row.title);
    EXPECT_EQ(info->app_name, row.app);
    EXPECT_EQ(front->front_is_terminal(), row.terminal);
    EXPECT_FALSE(front->keyboard_focus_is_ours());
  }
}

// Another program's selection is no front selection while nothing is in front.
TYPED_TEST_P(ForegroundWindowContract, NothingInFrontIsAFailedDescriptionAndNoSelection) {
  this->env.front_none();
  this->env.own_selection(SelectionOwner::kBehind, "behind");
  auto front = this->open();
  ASSERT_TRUE(front);
  EXPECT_FALSE(front->describe().ok());
  EXPECT_FALSE(front->keyboard_focus_is_ours());
  EXPECT_FALSE(front->front_is_terminal());
  auto read = front->read_front_selection();
  ASSERT_TRUE(read.ok()) << read.error().text();
  EXPECT_EQ(*read, std::nullopt);
}

TYPED_TEST_P(ForegroundWindowContract, OurOwnWindowInFrontHasTheKeyboard) {
  this->env.front_ours();
  auto front = this->open();
  ASSERT_TRUE(front);
  EXPECT_TRUE(front->describe().ok());
  EXPECT_TRUE(front->keyboard_focus_is_ours());
  EXPECT_FALSE(front->front_is_terminal());
}

enum class Expect { kText, kNothing, kFailure };

struct SelectionRow {
  const char* name;
  bool ours_in_front;
  SelectionOwner owner;
  std::string bytes;
  Expect expect;
};

inline const SelectionRow kSelections[] = {
    {"FrontsText", false, SelectionOwner::kFront, "Gr\u00fc\u00dfe \u2713 \U0001F600 words",
     Expect::kText},
    {"FrontsTextWithNul", false, SelectionOwner::kFront, std::string("a\0b", 3), Expect::kText},
    {"ProgramBehindFront", false, SelectionOwner::kBehind, "behind", Expect::kNothing},
    // We could not answer ourselves while the read holds the main thread.
    {"OursBehindAnother", false, SelectionOwner::kUs, "ours", Expect::kNothing},
    {"OursInFront", true, SelectionOwner::kUs, "ours", Expect::kNothing},
    {"FrontsNotUtf8", false, SelectionOwner::kFront, "caf\xe9", Expect::kFailure},
};

// Only the front program's own selection, as valid UTF-8 (NUL bytes and all).
TYPED_TEST_P(ForegroundWindowContract, ReadsTheSelectionOfTheProgramInFrontOnly) {
  for (const SelectionRow& row : kSelections) {
    SCOPED_TRACE(row.name);
    if (row.ours_in_front) {
      this->env.front_ours();
    } else {
      this->env.front_other({"Front", "front-app", false});
    }
    this->env.own_selection(row.owner, row.bytes);
    auto front = this->open();
    ASSERT_TRUE(front);
    auto read = front->read_front_selection();
    if (row.expect == Expect::kFailure) {
      ASSERT_FALSE(read.ok()) << read->value_or("<nothing>");
      EXPECT_NE(read.error().code, fw::errc::kUnavailable) << "this system keeps the selection";
      continue;
    }
    ASSERT_TRUE(read.ok()) << read.error().text();
    EXPECT_EQ(*read, row.expect == Expect::kText ? std::optional(row.bytes) : std::nullopt);
  }
}

// No selection at all, from anyone, is nothing rather than a failure.
TYPED_TEST_P(ForegroundWindowContract, NobodysSelectionIsNothing) {
  this->env.front_other({"Front", "front-app", false});
  auto front = this->open();
  ASSERT_TRUE(front);
  auto read = front->read_front_selection();
  ASSERT_TRUE(read.ok()) << read.error().text();
  EXPECT_EQ(*read, std::nullopt);
}

REGISTER_TYPED_TEST_SUITE_P(ForegroundWindowContract, DescribesAnotherProgramInFront,
                            NothingInFrontIsAFailedDescriptionAndNoSelection,
                            OurOwnWindowInFrontHasTheKeyboard,
                            ReadsTheSelectionOfTheProgramInFrontOnly, NobodysSelectionIsNothing);

}  // namespace hm::contract
