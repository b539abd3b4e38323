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

// The platform's system-wide shortcut registry. Main thread only. A backend may call `on_event`
// on any thread, whatever the state of Num Lock and Caps Lock; the framework carries it to the
// main thread (deliver_on_main), where the program's handler runs.
class GlobalShortcutBackend {
 public:
  virtual ~GlobalShortcutBackend() = default;
  // Fails when another client already holds the combination.
  virtual Result<void> register_shortcut(const Shortcut& shortcut,
                                         std::function<void(ShortcutState)> on_event) = 0;
  virtual Result<void> unregister_shortcut(const Shortcut& shortcut) = 0;
  virtual bool is_registered(const Shortcut& shortcut) const = 0;
};

}  // namespace hm::fw
