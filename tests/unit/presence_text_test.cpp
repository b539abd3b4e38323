// The current task's text rules as the user meets them: the title the shell keeps from
// "set-presence", the tray's title and tooltip cut from it, and the stop time in 12-hour form.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "fake/fake_platform.h"
#include "framework/app.h"
#include "framework/guarded.h"
#include "main/current_task.h"
#include "main/presence.h"
#include "main/presence_text.h"
#include "main/tray_menu.h"
#include "repeat_text.h"

namespace hm {
namespace {

using test::repeat;

// A bare application that keeps the current task; no tray and no pill to refresh.
class TaskText : public ::testing::Test {
 protected:
  void SetUp() override {
    auto built = fw::AppBuilder().build(platform, fw::AppContext{});
    ASSERT_TRUE(built.ok()) << built.error().message;
    app.emplace(*built);
    ASSERT_TRUE(app->manage(fw::Guarded<Presence>()));
  }

  // What the shell keeps of a report of task 7 titled `now`.
  Presence report(const std::optional<std::string>& now,
                  const std::optional<std::string>& stop_at = std::nullopt) {
    EXPECT_TRUE(set_presence(*app, 7, now, stop_at, "in_progress", false).ok());
    return get_presence(*app);
  }

  fake::FakePlatform platform;
  std::optional<fw::App> app;
};

// ---- Cleaning: removed characters, control characters, trimming, nothing left ----

struct CleanCase {
  const char* name;
  std::string reported;
  std::optional<std::string> kept;  // none: the report clears the task
};

class TaskTitleCleaning : public TaskText, public ::testing::WithParamInterface<CleanCase> {};

TEST_P(TaskTitleCleaning, KeepsWhatTheUserCanSee) {
  const Presence kept = report(GetParam().reported);
  EXPECT_EQ(kept.now, GetParam().kept);
  if (GetParam().kept) {
    EXPECT_EQ(kept.id, 7);
    EXPECT_EQ(kept.status, "in_progress");
  } else {
    EXPECT_EQ(kept.id, std::nullopt) << "a title that cleans to nothing clears the task";
    EXPECT_EQ(kept.status, std::nullopt);
  }
}

const std::string kNul("\0", 1);

INSTANTIATE_TEST_SUITE_P(
    Table, TaskTitleCleaning,
    ::testing::Values(
        // Each removed range at both ends, and the characters just outside it, which stay.
        CleanCase{"ArabicLetterMarkRemoved", "a\u061Cb", "ab"},
        CleanCase{"ArabicSemicolonKept", "a\u061Bb", "a\u061Bb"},
        CleanCase{"MongolianVowelSeparatorRemoved", "a\u180Eb", "ab"},
        CleanCase{"MongolianFreeVariationSelectorKept", "a\u180Db", "a\u180Db"},
        CleanCase{"ZeroWidthSpaceRemoved", "a\u200Bb", "ab"},
        CleanCase{"RightToLeftMarkRemoved", "a\u200Fb", "ab"},
        CleanCase{"HairSpaceInsideKept", "a\u200Ab", "a\u200Ab"},
        CleanCase{"HyphenKept", "a\u2010b", "a\u2010b"},
        CleanCase{"LeftToRightEmbeddingRemoved", "a\u202Ab", "ab"},
        CleanCase{"RightToLeftOverrideRemoved", "a\u202Eb", "ab"},
        CleanCase{"NarrowNoBreakSpaceInsideKept", "a\u202Fb", "a\u202Fb"},
        CleanCase{"WordJoinerRemoved", "a\u2060b", "ab"},
        CleanCase{"InvisiblePlusRemoved", "a\u2064b", "ab"},
        CleanCase{"NominalDigitShapesRemoved", "a\u206Fb", "ab"},
        CleanCase{"MediumMathematicalSpaceInsideKept", "a\u205Fb", "a\u205Fb"},
        CleanCase{"SuperscriptZeroKept", "a\u2070b", "a\u2070b"},
        CleanCase{"ByteOrderMarkRemoved", "\uFEFFa\uFEFFb", "ab"},
        CleanCase{"InterlinearAnchorRemoved", "a\uFFF9b", "ab"},
        CleanCase{"InterlinearTerminatorRemoved", "a\uFFFBb", "ab"},
        CleanCase{"ObjectReplacementKept", "a\uFFFCb", "a\uFFFCb"},
        // Control characters become one space each; runs are not collapsed.
        CleanCase{"NulIsASpace", "A" + kNul + "B", "A B"},
        CleanCase{"BellIsASpace", "A\u0007B", "A B"}, CleanCase{"TabInsideIsASpace", "A\tB", "A B"},
        CleanCase{"UnitSeparatorIsASpace", "A\u001FB", "A B"},
        CleanCase{"DeleteIsASpace", "A\u007FB", "A B"},
        CleanCase{"PaddingCharacterIsASpace", "A\u0080B", "A B"},
        CleanCase{"NextLineIsASpace", "A\u0085B", "A B"},
        CleanCase{"ApplicationCommandIsASpace", "A\u009FB", "A B"},
        CleanCase{"EachControlOneSpace", "A\u007F\u009FB", "A  B"},
        CleanCase{"NoBreakSpaceInsideKept", "A\u00A0B", "A\u00A0B"},
        CleanCase{"InvertedExclamationKept", "A\u00A1B", "A\u00A1B"},
        // White space at both ends goes, inside it stays.
        CleanCase{"TabWordZeroWidthSpaceWordLineFeed", "\tWrite\u200B report\n", "Write report"},
        CleanCase{"SpacesInsideKept", "  Write   report  ", "Write   report"},
        CleanCase{"IdeographicSpaceAtEndsTrimmed", "\u3000Plan\u3000", "Plan"},
        CleanCase{"NoBreakSpaceAtEndsTrimmed", "\u00A0Plan\u00A0", "Plan"},
        CleanCase{"LineSeparatorAtEndsTrimmed", "\u2028Plan\u2029", "Plan"},
        CleanCase{"RemovedCharacterBetweenSpacesTrimmed", " \u2060 Plan \u206F ", "Plan"},
        // Nothing left: no task.
        CleanCase{"Empty", "", std::nullopt}, CleanCase{"SpacesOnly", "   ", std::nullopt},
        CleanCase{"ZeroWidthSpacesOnly", "\u200B\u200B", std::nullopt},
        CleanCase{"WordJoinersOnly", "\u2060\u206F", std::nullopt},
        CleanCase{"ControlsOnly", "\u0001\u007F\u009F", std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(TaskText, NoTitleIsNoTask) {
  EXPECT_EQ(report(std::nullopt).now, std::nullopt);
}

// ---- The cut: 60 characters for the kept title, 24 for the tray's title ----

struct CutCase {
  const char* name;
  std::string reported;
  std::string kept;                                         // the title the shell keeps
  std::string tray_title;                                   // the tray's title, without a stop time
  std::optional<std::string> tooltip_label = std::nullopt;  // when it differs from `kept`
};

class TaskTitleCut : public TaskText, public ::testing::WithParamInterface<CutCase> {};

TEST_P(TaskTitleCut, CountsCharactersNotBytes) {
  const Presence kept = report(GetParam().reported);
  ASSERT_TRUE(kept.now.has_value());
  EXPECT_EQ(*kept.now, GetParam().kept);
  EXPECT_EQ(tray_tooltip_text(kept.now, std::nullopt),
            "Now: " + GetParam().tooltip_label.value_or(GetParam().kept));
  EXPECT_EQ(tray_title_text(kept.now, std::nullopt), GetParam().tray_title);
}

const std::string kE = "\u00E9";           // two bytes
const std::string kEmoji = "\U0001F600";   // four bytes
const std::string kWordJoiner = "\u2060";  // removed before counting
const std::string kHan = "\u6587";         // three bytes

INSTANTIATE_TEST_SUITE_P(
    Table, TaskTitleCut,
    ::testing::Values(
        CutCase{"Of24", repeat("a", 24), repeat("a", 24), repeat("a", 24)},
        CutCase{"Of25", repeat("a", 25), repeat("a", 25), repeat("a", 24)},
        CutCase{"Of40", repeat("b", 40), repeat("b", 40), repeat("b", 24)},
        CutCase{"Of60", repeat("c", 60), repeat("c", 60), repeat("c", 24)},
        CutCase{"Of61", repeat("c", 61), repeat("c", 60), repeat("c", 24)},
        CutCase{"Of70", repeat("d", 70), repeat("d", 60), repeat("d", 24)},
        CutCase{"Of700", repeat("e", 700), repeat("e", 60), repeat("e", 24)},
        CutCase{"TwoByteLetters", repeat(kE, 61), repeat(kE, 60), repeat(kE, 24)},
        CutCase{"ThreeByteLetters", repeat(kHan, 70), repeat(kHan, 60), repeat(kHan, 24)},
        CutCase{"EmojiCountAsOne", repeat(kEmoji, 61), repeat(kEmoji, 60), repeat(kEmoji, 24)},
        CutCase{"RemovedCharactersDoNotCount", repeat("f" + kWordJoiner, 61), repeat("f", 60),
                repeat("f", 24)},
        CutCase{"TrimmedBeforeTheCut", "   " + repeat("g", 61) + "   ", repeat("g", 60),
                repeat("g", 24)},
        // The cut is not trimmed again, so a cut title may end in a space; the tray cleans
        // the kept title once more before its own cut.
        CutCase{"CutEndsInASpace", repeat("h", 23) + " " + repeat("i", 35) + " j",
                repeat("h", 23) + " " + repeat("i", 35) + " ", repeat("h", 23) + " ",
                repeat("h", 23) + " " + repeat("i", 35)}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- The stop time: 24-hour in, 12-hour with "am" or "pm" out ----

struct StopCase {
  const char* name;
  std::optional<std::string> reported;
  std::optional<std::string> shown;  // none: not a valid stop time
};

class StopTime : public TaskText, public ::testing::WithParamInterface<StopCase> {};

TEST_P(StopTime, ShowsTwelveHourFormAndKeepsTheReportedText) {
  const StopCase& c = GetParam();
  EXPECT_EQ(format_stop_time(c.reported), c.shown);
  const Presence kept = report("Write report", c.reported);
  EXPECT_EQ(kept.stop_at, c.shown ? c.reported : std::nullopt) << "kept as reported, or none";
  EXPECT_EQ(tray_tooltip_text(kept.now, kept.stop_at),
            c.shown ? "Now: Write report \u00B7 stops " + *c.shown : "Now: Write report");
  EXPECT_EQ(tray_title_text(kept.now, kept.stop_at),
            c.shown ? "Write report \u00B7 " + *c.shown : "Write report");
}

INSTANTIATE_TEST_SUITE_P(
    Table, StopTime,
    ::testing::Values(
        StopCase{"Midnight", "00:00", "12:00 am"},
        StopCase{"FiveAfterMidnight", "00:05", "12:05 am"}, StopCase{"OneAm", "01:00", "1:00 am"},
        StopCase{"NineOhSeven", "09:07", "9:07 am"}, StopCase{"NineThirty", "09:30", "9:30 am"},
        StopCase{"ElevenFiftyNineAm", "11:59", "11:59 am"}, StopCase{"Noon", "12:00", "12:00 pm"},
        StopCase{"HalfPastNoon", "12:30", "12:30 pm"}, StopCase{"OnePm", "13:00", "1:00 pm"},
        StopCase{"FiveThirtyPm", "17:30", "5:30 pm"},
        StopCase{"ElevenFiftyNinePm", "23:59", "11:59 pm"},
        StopCase{"None", std::nullopt, std::nullopt}, StopCase{"Empty", "", std::nullopt},
        StopCase{"OneHourDigit", "9:30", std::nullopt},
        StopCase{"LeadingSpace", " 09:30", std::nullopt},
        StopCase{"TrailingSpace", "09:30 ", std::nullopt}, StopCase{"Dot", "09.30", std::nullopt},
        StopCase{"Hour24", "24:00", std::nullopt}, StopCase{"Minute60", "12:60", std::nullopt},
        StopCase{"Hour99", "99:99", std::nullopt}, StopCase{"Seconds", "09:30:00", std::nullopt},
        StopCase{"Letters", "ab:cd", std::nullopt}, StopCase{"Sign", "+9:30", std::nullopt},
        StopCase{"FullWidthDigits", "\uFF10\uFF19:30", std::nullopt},
        StopCase{"ArabicIndicDigits", "\u0660\u0669:30", std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace hm
