#pragma once

// What every key simulator must do, as one typed suite: the in-memory double runs it in the
// unit tests, the XTest backend on a live X display. A backend's test file instantiates it with
// an environment type `Env` that gives:
//   fw::Result<std::unique_ptr<fw::KeySimulatorBackend>> open_keys();
//   std::unique_ptr<fw::ClipboardBackend> open_clipboard();
//   bool key_is_down(fw::SimKey key);  // as the system's keyboard state says now
//   // The text that the focused program copies on Ctrl+C; none when this run has no such
//   // program (the case is then skipped). The program answers a while after the keys, as a
//   // real one does.
//   std::optional<std::string> focused_selection();
//   void wait_for_copy();  // a short pause for the focused program to answer
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "framework/facilities/clipboard.h"
#include "framework/facilities/key_simulator.h"

namespace hm::contract {

template <class Env>
class KeySimulatorContract : public ::testing::Test {
 protected:
  std::unique_ptr<fw::KeySimulatorBackend> open() {
    auto keys = env.open_keys();
    EXPECT_TRUE(keys.ok()) << keys.error().text();
    return keys ? std::move(keys).value() : nullptr;
  }

  Env env;
};

TYPED_TEST_SUITE_P(KeySimulatorContract);

TYPED_TEST_P(KeySimulatorContract, PressHoldsTheKeyAndReleaseLetsItGo) {
  auto keys = this->open();
  ASSERT_TRUE(keys);
  ASSERT_TRUE(keys->press(fw::SimKey::kControl).ok());
  EXPECT_TRUE(this->env.key_is_down(fw::SimKey::kControl));
  ASSERT_TRUE(keys->release(fw::SimKey::kControl).ok());
  EXPECT_FALSE(this->env.key_is_down(fw::SimKey::kControl));
  ASSERT_TRUE(keys->click(fw::SimKey::kShift).ok());
  EXPECT_FALSE(this->env.key_is_down(fw::SimKey::kShift));
}

TYPED_TEST_P(KeySimulatorContract, KeysStillHeldGoUpWithTheSimulator) {
  auto keys = this->open();
  ASSERT_TRUE(keys);
  ASSERT_TRUE(keys->press(fw::SimKey::kShift).ok());
  ASSERT_TRUE(keys->press(fw::SimKey::kAlt).ok());
  EXPECT_TRUE(this->env.key_is_down(fw::SimKey::kShift));
  EXPECT_TRUE(this->env.key_is_down(fw::SimKey::kAlt));
  keys.reset();
  EXPECT_FALSE(this->env.key_is_down(fw::SimKey::kShift));
  EXPECT_FALSE(this->env.key_is_down(fw::SimKey::kAlt));
}

// The grab's keystrokes: the focused program copies its selection over our sentinel on Ctrl+C,
// and only then: Ctrl alone does nothing, and C alone is typed, not copied.
TYPED_TEST_P(KeySimulatorContract, CtrlCCopiesTheFocusedSelection) {
  const auto expected = this->env.focused_selection();
  if (!expected) GTEST_SKIP() << "needs a focused program with a selection";
  auto board = this->env.open_clipboard();
  ASSERT_TRUE(board);
  auto keys = this->open();
  ASSERT_TRUE(keys);
  const std::string sentinel("\0harrowmint-grab:1:2", 20);
  // As the grab does: nothing else runs between the reads, which end at the first text that is
  // not the sentinel.
  auto read_after = [&](int waits) -> std::optional<std::string> {
    std::optional<std::string> copied;
    for (int i = 0; i < waits && (!copied || *copied == sentinel); ++i) {
      this->env.wait_for_copy();
      auto read = board->read_text();
      EXPECT_TRUE(read.ok()) << read.error().text();
      if (!read) return std::nullopt;
      copied = *read;
    }
    return copied;
  };

  ASSERT_TRUE(board->write_text(sentinel).ok());
  ASSERT_TRUE(keys->click(fw::SimKey::kControl).ok());
  EXPECT_EQ(read_after(10), sentinel) << "Ctrl alone copied";

  ASSERT_TRUE(keys->press(fw::SimKey::kControl).ok());
  ASSERT_TRUE(keys->click(fw::SimKey::kC).ok());
  ASSERT_TRUE(keys->release(fw::SimKey::kControl).ok());
  EXPECT_EQ(read_after(100), expected);

  // Typed over the selection, so nothing is left to copy after this.
  ASSERT_TRUE(board->write_text(sentinel).ok());
  ASSERT_TRUE(keys->click(fw::SimKey::kC).ok());
  EXPECT_EQ(read_after(10), sentinel) << "C without Ctrl copied";
}

REGISTER_TYPED_TEST_SUITE_P(KeySimulatorContract, PressHoldsTheKeyAndReleaseLetsItGo,
                            KeysStillHeldGoUpWithTheSimulator, CtrlCCopiesTheFocusedSelection);

}  // namespace hm::contract
