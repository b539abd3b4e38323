#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "framework/event_loop.h"
#include "framework/facilities/notifications.h"
#include "framework/plugin.h"
#include "framework/plugins/facility_handle.h"

namespace hm::fw {

// The managed state through which the program reaches this facility.
struct NotificationFacility : FacilityHandle<NotificationBackend> {
  using ActivationListener = std::function<void(const std::string& action_id)>;

  // `loop` outlives the state; activations are carried to it.
  NotificationFacility(Result<std::unique_ptr<NotificationBackend>> made, EventLoop& loop)
      : FacilityHandle(std::move(made)), loop_(&loop) {}

  // Shows a notification whose activation reaches every listener, on the main thread. Any
  // thread; fails when the system has no notifications or the service refuses.
  Result<void> show(const std::string& title, const std::string& body) const;

  // Adds a listener for activations of every notification. Any thread.
  void add_activation_listener(ActivationListener listener);
  // Calls every listener, in the order they were added, with the activation's action id. Any
  // thread (in practice the facility's own); the listeners run without the list's lock.
  void notify_activated(const std::string& action_id) const;
  size_t activation_listener_count() const;

 private:
  struct Listeners {
    mutable std::mutex mutex;
    std::vector<std::shared_ptr<const ActivationListener>> list;
  };
  EventLoop* loop_;
  // Shared, so the state stays movable for registration.
  std::shared_ptr<Listeners> listeners_ = std::make_shared<Listeners>();
};

class NotificationPlugin final : public Plugin {
 public:
  std::string_view identifier() const override { return "notification"; }
  Result<void> setup(App& app) override;
};

}  // namespace hm::fw
