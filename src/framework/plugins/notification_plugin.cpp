#include "framework/plugins/notification_plugin.h"

#include "framework/app.h"
#include "framework/platform.h"

namespace hm::fw {

Result<void> NotificationPlugin::setup(App& app) {
  // A system without this facility still runs; callers get the "unavailable" error.
  app.manage(NotificationState(app.platform().create_notifications()));
  return ok();
}

}  // namespace hm::fw
