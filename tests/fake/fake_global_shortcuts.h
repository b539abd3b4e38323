#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "fake/fake_event_loop.h"
#include "framework/facilities/global_shortcut.h"

namespace hm::fake {

// The system's shortcut table, shared by every registry a fake platform hands out.
class FakeShortcutTable {
 public:
  // Combinations that another program already holds: registering one is refused.
  std::vector<fw::Shortcut> held_elsewhere;
  std::vector<std::string> log;  // "register Ctrl+Shift+F", "unregister ..." in order

  bool is_registered(const fw::Shortcut& shortcut) const;
  // The user pressed or released `shortcut`; false when nobody registered it. Called on the
  // main thread, it then runs the loop's pending work, as the real loop would.
  bool press(const fw::Shortcut& shortcut, fw::ShortcutState state = fw::ShortcutState::kPressed);

  std::map<std::string, std::function<void(fw::ShortcutState)>> handlers;  // by to_string()
  FakeEventLoop* loop = nullptr;                                           // the platform's
};

class FakeGlobalShortcuts final : public fw::GlobalShortcutBackend {
 public:
  explicit FakeGlobalShortcuts(FakeShortcutTable& table) : table_(table) {}

  fw::Result<void> register_shortcut(const fw::Shortcut& shortcut,
                                     std::function<void(fw::ShortcutState)> on_event) override;
  fw::Result<void> unregister_shortcut(const fw::Shortcut& shortcut) override;
  bool is_registered(const fw::Shortcut& shortcut) const override;

 private:
  FakeShortcutTable& table_;
};

}  // namespace hm::fake
