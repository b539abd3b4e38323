/*
 * Pins down, case by case, how parse_prefs turns preferences text into a DesktopPrefs or refuses
 * it, and the exact text serialize_prefs writes. Each ReadCase pairs input text with either the
 * expected record or nullopt for text that must be refused. The parameterized suite runs every
 * case through parse_prefs and compares optionals, so a refusal and a default record are told
 * apart. The writing test fixes the byte-exact output for a default and a fully set record, then
 * reads the full one back to tie writer and reader together. The last test requires unknown values
 * to be skipped whatever their depth or size, while an unclosed one still fails.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "desktop_prefs_print.h"
#include "main/desktop_prefs_record.h"

namespace hm {
namespace {

// Builds a record by default construction plus one mutation, so each expected value names only the
// fields it changes; the captureless lambdas in the table convert to this function pointer.
DesktopPrefs with(void (*change)(DesktopPrefs&)) {
  DesktopPrefs p;
  change(p);
  return p;
}

// Cases expecting this require text that parses but sets no known field.
const DesktopPrefs kDefaults{};

// One row of the reading table; its name becomes the generated test's suffix.
struct ReadCase {
  const char* name;
  std::string text;
  std::optional<DesktopPrefs> expected;  // none: the text breaks a rule
};

// Lets gtest print a failing case by its name instead of as raw bytes.
std::ostream& operator<<(std::ostream& os, const ReadCase& c) {
  return os << c.name;
}

class ReadingRules : public ::testing::TestWithParam<ReadCase> {};

TEST_P(ReadingRules, ReadAsExpected) {
  // Comparing optionals means a refusal matches only a row expecting nullopt, and a parsed record
  // must equal the expected one field by field.
  EXPECT_EQ(parse_prefs(GetParam().text), GetParam().expected);
}

// Expected records shared by several rows.
const DesktopPrefs kRemindersOn = with([](DesktopPrefs& p) { p.stop_reminders_enabled = true; });
// Matches the array form [true,true]: the first two positions fill autostart_asked and
// pill_visible, the same order in which the writer emits keys.
const DesktopPrefs kAskedAndVisible = with([](DesktopPrefs& p) {
  p.autostart_asked = true;
  p.pill_visible = true;
});

// A known key given twice is refused even when one spelling uses an escape, since keys are
// compared after unescaping. A repeated unknown key is ignored, and keys match case-sensitively,
// so an unmatched spelling leaves defaults. A broken unknown value still refuses the whole text.
// The last argument names each generated test after its row.
INSTANTIATE_TEST_SUITE_P(
    Prefs, ReadingRules,
    ::testing::Values(
        // Shapes of the whole file.
        ReadCase{"Empty", "", std::nullopt}, ReadCase{"WhiteSpaceOnly", " \n\t\r ", std::nullopt},
        ReadCase{"EmptyObject", "{}", kDefaults}, ReadCase{"EmptyArray", " [ ] ", kDefaults},
        ReadCase{"OneKey", R"({"stopRemindersEnabled":true})", kRemindersOn},
        ReadCase{"NumberAtTop", "1", std::nullopt}, ReadCase{"StringAtTop", R"("x")", std::nullopt},
        ReadCase{"NullAtTop", "null", std::nullopt}, ReadCase{"TrueAtTop", "true", std::nullopt},
        ReadCase{"WhiteSpaceAfter", "{}\n \t\r\n", kDefaults},
        ReadCase{"DataAfter", "{} x", std::nullopt}, ReadCase{"SecondValue", "{}{}", std::nullopt},
        ReadCase{"ByteOrderMark", "\xEF\xBB\xBF{}", std::nullopt},
        ReadCase{"Comment", "{/* c */}", std::nullopt},
        ReadCase{"TrailingComma", R"({"pillVisible":true,})", std::nullopt},
        ReadCase{"Unclosed", R"({"pillVisible":true)", std::nullopt},
        // Keys.
        ReadCase{"KnownKeyTwice", R"({"pillVisible":true,"pillVisible":true})", std::nullopt},
        ReadCase{"KnownKeyTwiceByEscape", R"({"pillX":1,"pill\u0058":1})", std::nullopt},
        ReadCase{"EscapedKnownKey", R"({"stopReminders\u0045nabled":true})", kRemindersOn},
        ReadCase{"KeyCaseDiffers", R"({"StopRemindersEnabled":true})", kDefaults},
        ReadCase{"UnknownKeysOfEveryKind",
                 R"({"a":{"b":[1,{"c":null}],"d":"}"},"a":[],"e":-1.5e3,"f":"\ud800",)"
                 R"("stopRemindersEnabled":true,"g":false})",
                 kRemindersOn},
        ReadCase{"UnknownValueBroken", R"({"a":[1,}],"pillVisible":true})", std::nullopt},
        // Array form.
        ReadCase{"ArrayTwoTrue", "[true,true]", kAskedAndVisible},
        ReadCase{"ArrayAllEight", R"([false,false,-5,7,true,"2026-01-02",true,false])",
                 with([](DesktopPrefs& p) {
                   // Each array position fills the field in key order: positions 3 to 7 set
                   // pill_x, pill_y, the reminders flag, the day string and the 30m flag, while
                   // the falses at 1, 2 and 8 leave defaults; a ninth element makes the text
                   // invalid.
                   p.pill_x = -5;
                   p.pill_y = 7;
                   p.stop_reminders_enabled = true;
                   p.stop_alerts_day = "2026-01-02";
                   p.stop_alerts_fired_30m = true;
                 })},
        ReadCase{"ArrayNine", "[false,false,null,null,false,null,false,false,false]", std::nullopt},
        ReadCase{"ArrayWrongType", "[1]", std::nullopt},
        // Types and ranges.
        ReadCase{"BooleanNull", R"({"pillVisible":null})", std::nullopt},
        ReadCase{"BooleanAsNumber", R"({"pillVisible":1})", std::nullopt},
        ReadCase{"BooleanAsString", R"({"pillVisible":"true"})", std::nullopt},
        ReadCase{"IntegerWithFraction", R"({"pillX":12.0})", std::nullopt},
        ReadCase{"IntegerWithExponent", R"({"pillX":1e2})", std::nullopt},
        ReadCase{"IntegerLeadingZero", R"({"pillX":01})", std::nullopt},
        ReadCase{"IntegerPlusSign", R"({"pillX":+1})", std::nullopt},
        ReadCase{"IntegerAsString", R"({"pillX":"1"})", std::nullopt},
        ReadCase{"IntegerLimits", R"({"pillX":-2147483648,"pillY":2147483647})",
                 with([](DesktopPrefs& p) {
                   // Both ends of the signed 32-bit range are accepted; one past either end, or a
                   // far larger literal, makes the text invalid instead of wrapping or clamping,
                   // and null leaves an integer unset.
                   p.pill_x = INT32_MIN;
                   p.pill_y = INT32_MAX;
                 })},
        ReadCase{"IntegerAboveRange", R"({"pillY":2147483648})", std::nullopt},
        ReadCase{"IntegerBelowRange", R"({"pillX":-2147483649})", std::nullopt},
        ReadCase{"IntegerFarOutOfRange", R"({"pillX":99999999999999999999999})", std::nullopt},
        ReadCase{"IntegerNull", R"({"pillX":null,"pillY":3})",
                 with([](DesktopPrefs& p) { p.pill_y = 3; })},
        ReadCase{"DayAnyString", R"({"stopAlertsDay":"not a date \"\u00e9\""})",
                 with([](DesktopPrefs& p) { p.stop_alerts_day = "not a date \"\xC3\xA9\""; })},
        ReadCase{"DayAsNumber", R"({"stopAlertsDay":20260102})", std::nullopt},
        ReadCase{"DayLoneSurrogate", R"({"stopAlertsDay":"\udc00"})", std::nullopt},
        ReadCase{"DaySurrogatePair", R"({"stopAlertsDay":"\ud83d\ude00"})",
                 with([](DesktopPrefs& p) { p.stop_alerts_day = "\xF0\x9F\x98\x80"; })},
        ReadCase{"ControlCharacterInString", "{\"stopAlertsDay\":\"a\tb\"}", std::nullopt},
        // UTF-8.
        ReadCase{"InvalidUtf8InUnknownValue", "{\"a\":\"\xC3\x28\"}", std::nullopt},
        ReadCase{"OverlongUtf8", "{\"a\":\"\xC0\xAF\"}", std::nullopt},
        ReadCase{"EncodedSurrogate", "{\"a\":\"\xED\xA0\x80\"}", std::nullopt},
        ReadCase{"ValidUtf8InUnknownValue", "{\"\xE2\x82\xAC\":\"\xF0\x9F\x98\x80\"}", kDefaults}),
    [](const auto& info) { return std::string(info.param.name); });

// Requires every key in a fixed order with two-space indent and no trailing newline, with null
// written for the unset integers and day.
TEST(PrefsText, WritesTheExactFormWithEveryKeyInOrder) {
  EXPECT_EQ(serialize_prefs(DesktopPrefs{}),
            "{\n"
            "  \"autostartAsked\": false,\n"
            "  \"pillVisible\": false,\n"
            "  \"pillX\": null,\n"
            "  \"pillY\": null,\n"
            "  \"stopRemindersEnabled\": false,\n"
            "  \"stopAlertsDay\": null,\n"
            "  \"stopAlertsFired30m\": false,\n"
            "  \"stopAlertsFiredStop\": false\n"
            "}");
  // Every field is set away from its default, including the lowest int32 and a day string holding
  // a quote, a backslash, a newline and non-ASCII bytes.
  DesktopPrefs full;
  full.autostart_asked = true;
  full.pill_visible = true;
  // Spelled as -2147483647 - 1 because 2147483648 alone is not an int literal.
  full.pill_x = -2147483647 - 1;
  full.pill_y = 40;
  full.stop_reminders_enabled = true;
  full.stop_alerts_day = "2026-12-13\"\\\n\xC3\xA9";
  full.stop_alerts_fired_30m = true;
  full.stop_alerts_fired_stop = true;
  const std::string text = serialize_prefs(full);
  // The quote, backslash and newline are written as backslash escapes, while the non-ASCII bytes
  // are copied as they are.
  EXPECT_EQ(text,
            "{\n"
            "  \"autostartAsked\": true,\n"
            "  \"pillVisible\": true,\n"
            "  \"pillX\": -2147483648,\n"
            "  \"pillY\": 40,\n"
            "  \"stopRemindersEnabled\": true,\n"
            "  \"stopAlertsDay\": \"2026-12-13\\\"\\\\\\n\xC3\xA9\",\n"
            "  \"stopAlertsFired30m\": true,\n"
            "  \"stopAlertsFiredStop\": true\n"
            "}");
  // The written text must read back to the same record, so writer and reader agree on every field.
  EXPECT_EQ(parse_prefs(text), full) << "what is written reads back";
}

TEST(PrefsText, HostileFilesReadAsInvalidOrSkipWithoutHarm) {
  // Deep nesting inside an unknown key costs no stack.
  const size_t depth = 2'000'000;
  // The nesting is balanced, so the value is well formed and must be skipped, with the known key
  // after it still read.
  const std::string nested = std::string(depth, '[') + std::string(depth, ']');
  EXPECT_EQ(parse_prefs(R"({"deep":)" + nested + R"(,"pillVisible":true})"),
            with([](DesktopPrefs& p) { p.pill_visible = true; }));
  // Nests depth/8 objects, each opened with a key and colon, so the skipper must track keys at
  // depth too; the innermost value is 0.
  const std::string objects = [&] {
    std::string s;
    for (size_t i = 0; i < depth / 8; ++i)
      s += R"({"k":)";
    s += "0";
    s += std::string(depth / 8, '}');
    return s;
  }();
  // Only the unknown key is present, so success means defaults.
  EXPECT_EQ(parse_prefs(R"({"deep":)" + objects + "}"), kDefaults);
  // Nesting left open at the end of the text must be refused, not skipped.
  EXPECT_EQ(parse_prefs(R"({"deep":)" + std::string(depth, '[')), std::nullopt);

  // Many megabytes of an unknown value.
  const std::string big =
      R"({"junk":")" + std::string(32u << 20, 'x') + R"(","stopRemindersEnabled":true})";
  // A 32 MiB string in an unknown value does not stop the known key after it from being read.
  EXPECT_EQ(parse_prefs(big), kRemindersOn);
}

}  // namespace
}  // namespace hm
