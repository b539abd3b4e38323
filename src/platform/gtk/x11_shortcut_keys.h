#pragma once

#include <optional>
#include <string>
#include <vector>

#include "framework/facilities/global_shortcut.h"

// The plain part of the X11 shortcut grab: which keysym to look up and which modifier masks to
// grab. No X11 header here, so the unit tests can check it without a server.
namespace hm::gtk {

// The server's modifier bits, as read from its modifier map. A bit of 0 means the keyboard has
// no such modifier.
struct X11ModifierBits {
  unsigned control = 0;
  unsigned shift = 0;
  unsigned alt = 0;
  unsigned super = 0;
  unsigned caps_lock = 0;
  unsigned num_lock = 0;
};

// The keysym name for XStringToKeysym: "f", "5", "F5", "space", "Prior". Empty when the key has
// no X11 name.
std::string x11_keysym_name(const fw::Shortcut& shortcut);

// The modifier mask of the shortcut itself; none when it needs a modifier the keyboard lacks.
std::optional<unsigned> x11_modifier_mask(const fw::Shortcut& shortcut,
                                          const X11ModifierBits& bits);

// Every mask to grab so that the shortcut works whatever the state of Caps Lock and Num Lock:
// `mask` alone, with each lock and with both. No duplicates.
std::vector<unsigned> x11_lock_variants(unsigned mask, const X11ModifierBits& bits);

// The modifiers of an event's state that decide which shortcut it is: the lock bits and the
// pointer buttons taken out.
unsigned x11_significant_modifiers(unsigned state, const X11ModifierBits& bits);

}  // namespace hm::gtk
