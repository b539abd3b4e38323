/*
 * Keeps notification activation listeners in a mutex-guarded list shared by pointer, so the state
 * can move while backends and pending callbacks keep reaching the same list. Showing hands the
 * backend a callback carried to the main loop. That callback and notify_activated both copy the
 * list under the lock and call the listeners outside it.
 */
#include "framework/plugins/notification_plugin.h"

#include "framework/app.h"
#include "framework/main_thread.h"
#include "framework/platform.h"

namespace hm::fw {

void NotificationFacility::add_activation_listener(ActivationListener listener) {
  // Wrapping each listener in a shared_ptr makes copying the list copy pointers, not the
  // functions.
  auto shared = std::make_shared<const ActivationListener>(std::move(listener));
  std::lock_guard lock(listeners_->mutex);
  listeners_->list.push_back(std::move(shared));
}

void NotificationFacility::notify_activated(const std::string& action_id) const {
  std::vector<std::shared_ptr<const ActivationListener>> copy;
  {
    std::lock_guard lock(listeners_->mutex);
    copy = listeners_->list;
  }
  for (const auto& listener : copy) {
    // An empty std::function is skipped rather than called.
    if (*listener) (*listener)(action_id);
  }
}

Result<void> NotificationFacility::show(const std::string& title, const std::string& body) const {
  auto backend = get();
  if (!backend) return backend.error();
  // The listeners' list, not this state: the backend may answer after the state has moved.
  auto listeners = listeners_;
  return (*backend)->show(
      title, body,
      deliver_on_main<const std::string&>(*loop_, [listeners](const std::string& action_id) {
        std::vector<std::shared_ptr<const ActivationListener>> copy;
        {
          std::lock_guard lock(listeners->mutex);
          copy = listeners->list;
        }
        for (const auto& listener : copy) {
          if (*listener) (*listener)(action_id);
        }
      }));
}

size_t NotificationFacility::activation_listener_count() const {
  std::lock_guard lock(listeners_->mutex);
  return listeners_->list.size();
}

Result<void> NotificationPlugin::setup(App& app) {
  // A system without this facility still runs; callers get the "unavailable" error.
  app.manage(NotificationFacility(app.platform().create_notifications(), app.loop()));
  return ok();
}

}  // namespace hm::fw
