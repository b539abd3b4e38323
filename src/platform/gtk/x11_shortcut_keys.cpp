#include "platform/gtk/x11_shortcut_keys.h"

#include "framework/ascii.h"

#include <algorithm>
#include <string_view>

namespace hm::gtk {
namespace {

struct NamedKey {
  const char* accelerator;  // upper case, as the parser accepts it
  const char* keysym;
};

constexpr NamedKey kNamedKeys[] = {
    {"SPACE", "space"},
    {"TAB", "Tab"},
    {"ENTER", "Return"},
    {"ESCAPE", "Escape"},
    {"BACKSPACE", "BackSpace"},
    {"DELETE", "Delete"},
    {"INSERT", "Insert"},
    {"HOME", "Home"},
    {"END", "End"},
    {"PAGEUP", "Prior"},
    {"PAGEDOWN", "Next"},
    {"UP", "Up"},
    {"DOWN", "Down"},
    {"LEFT", "Left"},
    {"RIGHT", "Right"},
};

}  // namespace

std::string x11_keysym_name(const fw::Shortcut& shortcut) {
  const std::string key = fw::ascii_upper(shortcut.key);
  if (key.size() == 1) {
    const char c = key[0];
    if (fw::is_ascii_digit(c)) return key;
    // The lower-case keysym is the one the keyboard map lists first for a letter key.
    if (fw::is_ascii_alpha(c)) return std::string(1, fw::ascii_to_lower(c));
    return {};
  }
  for (const auto& named : kNamedKeys) {
    if (key == named.accelerator) return named.keysym;
  }
  if (key.size() >= 2 && key.size() <= 3 && key[0] == 'F' &&
      std::all_of(key.begin() + 1, key.end(), fw::is_ascii_digit)) {
    return key;  // "F1" .. "F24" are the keysym names as they stand
  }
  return {};
}

std::optional<unsigned> x11_modifier_mask(const fw::Shortcut& shortcut,
                                          const X11ModifierBits& bits) {
  unsigned mask = 0;
  const auto add = [&](bool wanted, unsigned bit) {
    if (!wanted) return true;
    if (bit == 0) return false;
    mask |= bit;
    return true;
  };
  if (!add(shortcut.ctrl, bits.control) || !add(shortcut.shift, bits.shift) ||
      !add(shortcut.alt, bits.alt) || !add(shortcut.super, bits.super)) {
    return std::nullopt;
  }
  return mask;
}

std::vector<unsigned> x11_lock_variants(unsigned mask, const X11ModifierBits& bits) {
  std::vector<unsigned> variants;
  for (const unsigned extra : {0u, bits.caps_lock, bits.num_lock, bits.caps_lock | bits.num_lock}) {
    const unsigned variant = mask | extra;
    if (std::find(variants.begin(), variants.end(), variant) == variants.end()) {
      variants.push_back(variant);
    }
  }
  return variants;
}

unsigned x11_significant_modifiers(unsigned state, const X11ModifierBits& bits) {
  // The eight core modifier bits; higher bits are pointer buttons and the keyboard group.
  constexpr unsigned kCoreModifiers = 0xff;
  return state & kCoreModifiers & ~(bits.caps_lock | bits.num_lock);
}

}  // namespace hm::gtk
