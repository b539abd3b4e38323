#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "framework/result.h"

namespace hm::fw {

// A key combination such as "CommandOrControl+Shift+F".
struct Shortcut {
  bool ctrl = false;
  bool shift = false;
  bool alt = false;
  bool super = false;
  std::string key;  // upper-case letter, digit, or a key name such as "F5", "Space"

  std::string to_string() const;
  bool operator==(const Shortcut&) const = default;
};

// Parses an accelerator text; "CommandOrControl" and "CmdOrCtrl" mean Ctrl off macOS.
Result<Shortcut> parse_accelerator(std::string_view text);

enum class ShortcutState { kPressed, kReleased };

// How every backend refuses a registration, so that the program sees one kind and one text for
// one fault whatever the platform: the combination is registered here already
// ("invalid-argument"), or another program holds it ("refused", a text the program prints).
Error shortcut_already_registered(const Shortcut& shortcut);
Error shortcut_held_elsewhere(const Shortcut& shortcut);
// Unregistering what is not registered ("not-found").
Error shortcut_not_registered(const Shortcut& shortcut);

// The platform's system-wide shortcut registry. Main thread only. A backend may call `on_event`
// on any thread, whatever the state of Num Lock and Caps Lock; the framework carries it to the
// main thread (deliver_on_main), where the program's handler runs.
class GlobalShortcutBackend {
 public:
  virtual ~GlobalShortcutBackend() = default;
  // Fails when the combination is registered already or another client holds it (see above).
  virtual Result<void> register_shortcut(const Shortcut& shortcut,
                                         std::function<void(ShortcutState)> on_event) = 0;
  virtual Result<void> unregister_shortcut(const Shortcut& shortcut) = 0;
  virtual bool is_registered(const Shortcut& shortcut) const = 0;
};

}  // namespace hm::fw
