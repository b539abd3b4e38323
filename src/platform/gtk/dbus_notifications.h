#pragma once

#include <memory>
#include <optional>
#include <string>

#include "framework/image.h"

#include "framework/facilities/notifications.h"

typedef struct _GDBusConnection GDBusConnection;

namespace hm::gtk {

// Desktop notifications through org.freedesktop.Notifications on the session bus. A click on
// the notification's body ("default" action) reports "tap"; another action reports its key; a
// dismissal reports nothing. Activations are reported on the main thread. The service may be
// missing, come later or go away: show() then fails, and notifications of a vanished service
// are forgotten. Each notification is forgotten once it is activated or closed. Every notification
// carries the program's icon as its image, when there is one.
class DbusNotifications final : public fw::NotificationBackend {
 public:
  // Main thread: activations are delivered on its main loop.
  static fw::Result<std::unique_ptr<DbusNotifications>> create(std::string app_name,
                                                               std::optional<fw::RgbaImage> icon);
  ~DbusNotifications() override;

  // Any thread; waits for the service's answer (a few seconds at most).
  fw::Result<void> show(const std::string& title, const std::string& body,
                        std::function<void(const std::string& action_id)> on_activated) override;

  struct Shared;

 private:
  DbusNotifications(GDBusConnection* bus, std::string app_name, std::optional<fw::RgbaImage> icon);

  GDBusConnection* bus_;  // owned reference
  std::string app_name_;
  std::optional<fw::RgbaImage> icon_;
  std::shared_ptr<Shared> shared_;
  unsigned invoked_subscription_ = 0;
  unsigned closed_subscription_ = 0;
  unsigned name_watch_ = 0;
};

}  // namespace hm::gtk
