#pragma once

// What every clipboard backend must do, as one typed suite: the in-memory double runs it in the
// unit tests, the GTK backend on a live X display. A backend's test file instantiates it with an
// environment type `Env` that gives:
//   std::unique_ptr<fw::ClipboardBackend> open_clipboard();  // a new handle onto the system
//   clipboard void settle();  // lets the backend's pending work run, as the event loop would
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "framework/facilities/clipboard.h"

namespace hm::contract {

template <class Env>
class ClipboardContract : public ::testing::Test {
 protected:
  std::unique_ptr<fw::ClipboardBackend> open() {
    auto board = env.open_clipboard();
    EXPECT_NE(board, nullptr);
    return board;
  }
  std::optional<std::string> read(fw::ClipboardBackend& board) {
    auto text = board.read_text();
    EXPECT_TRUE(text.ok()) << text.error().text();
    return text.ok() ? *text : std::optional<std::string>("<failed read>");
  }

  Env env;
};

TYPED_TEST_SUITE_P(ClipboardContract);

struct TextRow {
  const char* name;
  std::string text;
};

inline const TextRow kWrittenTexts[] = {
    {"SentinelWithLeadingNul", std::string("\0harrowmint-grab:4242:1765650000000000000", 41)},
    {"NonAscii", "Gr\u00fc\u00dfe \u65e5\u672c \U0001F600"},
    {"NulInside", std::string("a\0b\0", 4)},
    {"Empty", ""},
};

TYPED_TEST_P(ClipboardContract, WrittenTextReadsBackExactly) {
  auto board = this->open();
  ASSERT_TRUE(board);
  for (const TextRow& row : kWrittenTexts) {
    SCOPED_TRACE(row.name);
    ASSERT_TRUE(board->write_text(row.text).ok());
    this->env.settle();
    EXPECT_EQ(this->read(*board), std::optional(row.text));
  }
}

TYPED_TEST_P(ClipboardContract, ClearedClipboardHasNoText) {
  auto board = this->open();
  ASSERT_TRUE(board);
  ASSERT_TRUE(board->write_text("to be cleared").ok());
  ASSERT_TRUE(board->clear().ok());
  EXPECT_EQ(this->read(*board), std::nullopt);
}

// The clipboard is the system's: another handle reads what one wrote.
TYPED_TEST_P(ClipboardContract, AnotherHandleReadsTheWrittenText) {
  auto writer = this->open();
  auto reader = this->open();
  ASSERT_TRUE(writer && reader);
  ASSERT_TRUE(writer->write_text("shared text").ok());
  this->env.settle();
  EXPECT_EQ(this->read(*reader), std::optional<std::string>("shared text"));
}

// A text is offered by the handle that wrote it: once that handle is gone, nobody serves it.
TYPED_TEST_P(ClipboardContract, WrittenTextLeavesWithItsHandle) {
  auto writer = this->open();
  ASSERT_TRUE(writer);
  ASSERT_TRUE(writer->write_text("short-lived").ok());
  writer.reset();
  this->env.settle();
  auto reader = this->open();
  ASSERT_TRUE(reader);
  EXPECT_EQ(this->read(*reader), std::nullopt);
}

inline const TextRow kNotUtf8[] = {
    {"StrayByte", "caf\xe9"},      {"CutSequence", "ab\xe2\x82"},         {"Overlong", "\xc0\xaf"},
    {"Surrogate", "\xed\xa0\x80"}, {"BeyondUnicode", "\xf4\x90\x80\x80"},
};

// Texts are UTF-8: a write of anything else is refused and the clipboard keeps what it held.
TYPED_TEST_P(ClipboardContract, TextThatIsNotUtf8IsRefusedAndTheOldTextStays) {
  auto board = this->open();
  ASSERT_TRUE(board);
  ASSERT_TRUE(board->write_text("kept").ok());
  for (const TextRow& row : kNotUtf8) {
    SCOPED_TRACE(row.name);
    auto written = board->write_text(row.text);
    ASSERT_FALSE(written.ok());
    EXPECT_EQ(written.error().code, fw::errc::kInvalidArgument);
    this->env.settle();
    EXPECT_EQ(this->read(*board), std::optional<std::string>("kept"));
  }
}

REGISTER_TYPED_TEST_SUITE_P(ClipboardContract, WrittenTextReadsBackExactly,
                            ClearedClipboardHasNoText, AnotherHandleReadsTheWrittenText,
                            WrittenTextLeavesWithItsHandle,
                            TextThatIsNotUtf8IsRefusedAndTheOldTextStays);

}  // namespace hm::contract
