#include "framework/plugins/autostart_plugin.h"

#include "framework/app.h"
#include "framework/platform.h"

namespace hm::fw {

Result<void> AutostartPlugin::setup(App& app) {
  // A system without a sign-in entry still runs; callers get the "unavailable" error.
  app.manage(AutostartFacility(app.platform().create_autostart(launch_args_)));
  return ok();
}

}  // namespace hm::fw
