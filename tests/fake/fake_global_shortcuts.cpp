/*
 * Keeps one shared shortcut table keyed by Shortcut::to_string(). Registries refuse duplicates and
 * held combinations and log every attempt. press() calls the handler and then, on the main thread,
 * drains the loop.
 */
#include "fake/fake_global_shortcuts.h"

#include <algorithm>

namespace hm::fake {

bool FakeShortcutTable::is_registered(const fw::Shortcut& shortcut) const {
  return handlers.count(shortcut.to_string()) != 0;
}

bool FakeShortcutTable::press(const fw::Shortcut& shortcut, fw::ShortcutState state) {
  auto it = handlers.find(shortcut.to_string());
  if (it == handlers.end()) return false;
  // The copy keeps the handler alive if it unregisters its own shortcut, which erases the map
  // entry.
  auto handler = it->second;  // a handler may change the table
  handler(state);
  if (loop != nullptr && loop->is_main_thread()) loop->run_pending();
  return true;
}

fw::Result<void> FakeGlobalShortcuts::register_shortcut(
    const fw::Shortcut& shortcut, std::function<void(fw::ShortcutState)> on_event) {
  const std::string name = shortcut.to_string();
  // A duplicate is refused before held_elsewhere is checked. Both refusals log the same line.
  if (table_.handlers.count(name) != 0) {
    table_.log.push_back("register " + name + " (refused)");
    return fw::shortcut_already_registered(shortcut);
  }
  const auto& held = table_.held_elsewhere;
  if (std::find(held.begin(), held.end(), shortcut) != held.end()) {
    table_.log.push_back("register " + name + " (refused)");
    return fw::shortcut_held_elsewhere(shortcut);
  }
  table_.log.push_back("register " + name);
  table_.handlers[name] = std::move(on_event);
  return fw::ok();
}

fw::Result<void> FakeGlobalShortcuts::unregister_shortcut(const fw::Shortcut& shortcut) {
  const std::string name = shortcut.to_string();
  // Logged even when nothing was registered, so a failed unregister still shows in the log.
  table_.log.push_back("unregister " + name);
  if (table_.handlers.erase(name) == 0) return fw::shortcut_not_registered(shortcut);
  return fw::ok();
}

bool FakeGlobalShortcuts::is_registered(const fw::Shortcut& shortcut) const {
  return table_.is_registered(shortcut);
}

}  // namespace hm::fake
