/*
 * Tests the pure helpers that turn a parsed accelerator into X11 key grabs. They cover the keysym
 * name for its key, the modifier mask for its modifiers under a given bit layout, and every
 * lock-key variant of that mask. They also cover reducing an event's state to the modifiers that
 * matter. Each helper takes the layout as a parameter, so the tests vary it without a server.
 */
#include "platform/gtk/x11_shortcut_keys.h"

#include <gtest/gtest.h>

namespace hm {
namespace {

// Bits as a stock X server maps them: Num Lock on Mod2, Alt on Mod1, Super on Mod4.
constexpr gtk::X11ModifierBits kStock{
    .control = 4, .shift = 1, .alt = 8, .super = 64, .caps_lock = 2, .num_lock = 16};

struct KeysymCase {
  const char* name;
  const char* accelerator;
  const char* keysym;
};

class KeysymName : public ::testing::TestWithParam<KeysymCase> {};

TEST_P(KeysymName, ForAccelerator) {
  auto shortcut = fw::parse_accelerator(GetParam().accelerator);
  ASSERT_TRUE(shortcut.ok()) << shortcut.error().message;
  EXPECT_EQ(gtk::x11_keysym_name(*shortcut), GetParam().keysym);
}

// Key names are matched regardless of case, as Ctrl+f and pagedown show, and letters come out as
// lower-case keysyms. Named keys take the X spelling, such as Prior for PageUp and BackSpace.
INSTANTIATE_TEST_SUITE_P(
    Table, KeysymName,
    ::testing::Values(KeysymCase{"LetterIsLowerCase", "CommandOrControl+Shift+F", "f"},
                      KeysymCase{"LowerCaseInput", "Ctrl+f", "f"},
                      KeysymCase{"Digit", "Alt+5", "5"}, KeysymCase{"FunctionKey", "F12", "F12"},
                      KeysymCase{"Space", "Ctrl+Space", "space"},
                      KeysymCase{"Enter", "Ctrl+Enter", "Return"},
                      KeysymCase{"PageUpIsPrior", "Ctrl+PageUp", "Prior"},
                      KeysymCase{"PageDownIsNext", "Ctrl+pagedown", "Next"},
                      KeysymCase{"Backspace", "Ctrl+Backspace", "BackSpace"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(KeysymName, UnknownKeyHasNone) {
  // A key with no known keysym gives an empty name rather than an error.
  EXPECT_EQ(gtk::x11_keysym_name(fw::Shortcut{.ctrl = true, .key = "Nope"}), "");
}

TEST(ModifierMask, CombinesTheShortcutsModifiers) {
  const fw::Shortcut all{.ctrl = true, .shift = true, .alt = true, .super = true, .key = "F"};
  // Each modifier adds its own bit from the layout, so all four give 4 | 1 | 8 | 64 = 77, and a
  // bare F5 gives 0.
  EXPECT_EQ(gtk::x11_modifier_mask(all, kStock), 4u | 1u | 8u | 64u);
  EXPECT_EQ(gtk::x11_modifier_mask(fw::Shortcut{.key = "F5"}, kStock), 0u);
}

TEST(ModifierMask, MissingModifierGivesNone) {
  gtk::X11ModifierBits no_super = kStock;
  no_super.super = 0;
  // A shortcut that needs Super gets mask 0 when the layout has no bit for Super.
  EXPECT_FALSE(gtk::x11_modifier_mask(fw::Shortcut{.super = true, .key = "F"}, no_super));
}

TEST(LockVariants, GrabsEveryCapsAndNumLockCombination) {
  // Caps Lock (2) and Num Lock (16) are each on or off, giving 5, 5|2 = 7, 5|16 = 21 and 5|2|16 =
  // 23.
  EXPECT_EQ(gtk::x11_lock_variants(5, kStock), (std::vector<unsigned>{5, 7, 21, 23}));
}

TEST(LockVariants, KeyboardWithoutNumLockHasTwo) {
  gtk::X11ModifierBits no_num = kStock;
  no_num.num_lock = 0;
  // With no Num Lock bit, only the Caps Lock on and off variants remain.
  EXPECT_EQ(gtk::x11_lock_variants(5, no_num), (std::vector<unsigned>{5, 7}));
}

TEST(LockVariants, NumLockFoundOnAnotherModifier) {
  gtk::X11ModifierBits num_on_mod3 = kStock;
  num_on_mod3.num_lock = 32;
  // With Num Lock on bit 32 the variants become 5|32 = 37 and 5|2|32 = 39.
  EXPECT_EQ(gtk::x11_lock_variants(5, num_on_mod3), (std::vector<unsigned>{5, 7, 37, 39}));
}

TEST(SignificantModifiers, DropLocksAndPointerButtons) {
  constexpr unsigned kButton1 = 256;
  // 2 and 16 are the lock bits and 256 is a pointer button. All three are cleared, leaving Control
  // and Shift, 4|1 = 5.
  EXPECT_EQ(gtk::x11_significant_modifiers(5 | 2 | 16 | kButton1, kStock), 5u);
  EXPECT_EQ(gtk::x11_significant_modifiers(5 | 8, kStock), 13u);  // Alt still counts
}

}  // namespace
}  // namespace hm
