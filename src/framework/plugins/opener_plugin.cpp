#include "framework/plugins/opener_plugin.h"

#include "framework/app.h"
#include "framework/platform.h"

namespace hm::fw {

Result<void> OpenerPlugin::setup(App& app) {
  // A system without this facility still runs; callers get the "unavailable" error.
  app.manage(OpenerFacility(app.platform().create_opener()));
  return ok();
}

}  // namespace hm::fw
