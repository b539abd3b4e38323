/*
 * Registers each configured shortcut with the platform registry during setup and unregisters those
 * still held on exit. Presses reach the handler on the main thread through a weak app reference.
 */
#include "framework/plugins/global_shortcut_plugin.h"

#include "framework/app.h"
#include "framework/main_thread.h"
#include "framework/platform.h"
#include "framework/weak_app.h"

namespace hm::fw {

Result<void> GlobalShortcutPlugin::setup(App& app) {
  auto backend = app.platform().create_global_shortcuts();
  if (!backend) return backend.error();
  backend_ = std::move(backend).value();
  const WeakApp weak(app);
  for (const Shortcut& shortcut : shortcuts_) {
    // The callback holds only a weak app and the shared handler, so a press delivered after the
    // app is gone, or with an empty handler, does nothing.
    auto registered = backend_->register_shortcut(
        shortcut, deliver_on_main<ShortcutState>(
                      app.loop(), [weak, shortcut, handler = handler_](ShortcutState state) {
                        auto live = weak.lock();
                        if (!live || !handler || !*handler) return;
                        (*handler)(*live, shortcut, state);
                      }));
    // Shortcuts registered before the refused one stay registered; the loop stops here.
    if (!registered) return registered.error();
  }
  return ok();
}

void GlobalShortcutPlugin::on_exit(App& /*app*/) {
  if (!backend_) return;
  for (const Shortcut& shortcut : shortcuts_) {
    if (backend_->is_registered(shortcut)) {
      drop_error(backend_->unregister_shortcut(shortcut), "the process is ending anyway");
    }
  }
}

}  // namespace hm::fw
