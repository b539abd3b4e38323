#include "framework/plugins/process_plugin.h"

#include "framework/app.h"
#include "framework/platform.h"

namespace hm::fw {

Result<void> ProcessPlugin::setup(App& app) {
  // A system without this facility still runs; callers get the "unavailable" error.
  app.manage(ProcessControlFacility(app.platform().create_process_control()));
  return ok();
}

}  // namespace hm::fw
