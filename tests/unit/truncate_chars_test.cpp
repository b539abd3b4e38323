/*
 * Checks `truncate_chars`, which counts a limit in UTF-8 code points, never splits a multi-byte
 * character and reports whether it cut anything. It also checks the fixed-order JSON form of
 * `CaptureResult`, and that a reply given as JSON text reaches the page in its own key order.
 */
#include "main/truncate_chars.h"

#include <gtest/gtest.h>

#include <string>

#include "framework/command.h"
#include "framework/page_bridge.h"
#include "main/capture_result.h"
#include "repeat_text.h"

namespace hm {
namespace {

using test::repeat;

struct CutCase {
  const char* name;
  std::string text;
  size_t limit;
  std::string kept;
  bool cut;
};

class TruncateChars : public ::testing::TestWithParam<CutCase> {};

TEST_P(TruncateChars, CountsCodePoints) {
  const CutCase& c = GetParam();
  auto [kept, cut] = truncate_chars(c.text, c.limit);
  EXPECT_EQ(kept, c.kept);
  EXPECT_EQ(cut, c.cut);
}

// Four bytes but one code point, so 200 of them fit a limit of 200 even though they take 800
// bytes.
const std::string kEmoji = "\xF0\x9F\x98\x80";  // U+1F600, four bytes, two UTF-16 units
const std::string kE = "\xC3\xA9";              // U+00E9

// In TwoByteLetters, "a" followed by three two-byte letters is 7 bytes and 4 characters. A limit
// of 2 keeps "a" plus one letter, 3 bytes. A limit of 0 cuts any non-empty text, while empty text
// is never cut.
INSTANTIATE_TEST_SUITE_P(
    Table, TruncateChars,
    ::testing::Values(
        CutCase{"Empty", "", 200, "", false},
        CutCase{"Exactly200", repeat("a", 200), 200, repeat("a", 200), false},
        CutCase{"Of201Keeps200", repeat("a", 201), 200, repeat("a", 200), true},
        CutCase{"Exactly2000", repeat("b", 2000), 2000, repeat("b", 2000), false},
        CutCase{"Of2001Keeps2000", repeat("b", 2001), 2000, repeat("b", 2000), true},
        // 200 emoji are 800 bytes but 200 characters: nothing is cut.
        CutCase{"EmojiCountAsOne", repeat(kEmoji, 200), 200, repeat(kEmoji, 200), false},
        CutCase{"EmojiNeverSplit", repeat(kEmoji, 201), 200, repeat(kEmoji, 200), true},
        CutCase{"TwoByteLetters", "a" + repeat(kE, 3), 2, "a" + kE, true},
        CutCase{"LimitZero", "x", 0, "", true}),
    [](const auto& info) { return info.param.name; });

// ---- JSON form ----

struct JsonCase {
  const char* name;
  CaptureResult result;
  std::string json;
};

class CaptureResultJson : public ::testing::TestWithParam<JsonCase> {};

TEST_P(CaptureResultJson, KeepsTheKeyOrderWithoutWhiteSpace) {
  auto text = serialize_capture_result(GetParam().result);
  ASSERT_TRUE(text.ok());
  EXPECT_EQ(*text, GetParam().json);
}

// A default result serializes `text` as null and empty strings for the sources. Keys always follow
// the order text, truncated, sourceApp, sourceTitle, hadSelection, duplicate, and non-ASCII bytes
// stay as raw UTF-8.
INSTANTIATE_TEST_SUITE_P(
    Table, CaptureResultJson,
    ::testing::Values(
        JsonCase{"NothingCopied", CaptureResult{},
                 R"({"text":null,"truncated":false,"sourceApp":"","sourceTitle":"",)"
                 R"("hadSelection":false,"duplicate":false})"},
        JsonCase{"EscapedText",
                 CaptureResult{"say \"hi\"\n\\", true, "Editor", "Tab \xC3\xA9", true, true},
                 R"({"text":"say \"hi\"\n\\","truncated":true,"sourceApp":"Editor",)"
                 "\"sourceTitle\":\"Tab \xC3\xA9\",\"hadSelection\":true,\"duplicate\":true}"}),
    [](const auto& info) { return info.param.name; });

// A reply written as JSON text goes to the page as written; the sorted value is for readers in
// the process.
TEST(JsonTextReply, ReachesThePageInItsOwnKeyOrder) {
  std::optional<fw::Reply> reply;
  fw::Responder responder([&reply](fw::Reply r) { reply = std::move(r); });
  // The parsed value serves readers in the process, while `bridge_reply_text` sends the original
  // text. So the inner keys keep the order text, truncated, sourceApp, and the envelope's keys
  // appear as id, ok, value.
  responder.resolve_json_text(R"({"text":null,"truncated":false,"sourceApp":"a"})");
  ASSERT_TRUE(reply && reply->ok);
  EXPECT_EQ(reply->value["sourceApp"], "a");
  EXPECT_EQ(fw::bridge_reply_text(4, *reply),
            R"({"id":4,"ok":true,"value":{"text":null,"truncated":false,"sourceApp":"a"}})");
}

TEST(JsonTextReply, TextThatIsNotJsonRejectsTheCall) {
  std::optional<fw::Reply> reply;
  fw::Responder responder([&reply](fw::Reply r) { reply = std::move(r); });
  // Text cut off in the middle fails to parse, so the call is rejected instead of resolved.
  responder.resolve_json_text("{\"text\":");
  ASSERT_TRUE(reply.has_value());
  EXPECT_FALSE(reply->ok);
  EXPECT_EQ(fw::bridge_reply_text(5, *reply),
            R"({"error":"the reply is not JSON","id":5,"ok":false})");
}

}  // namespace
}  // namespace hm
