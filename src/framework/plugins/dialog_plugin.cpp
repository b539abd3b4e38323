#include "framework/plugins/dialog_plugin.h"

#include "framework/app.h"
#include "framework/platform.h"

namespace hm::fw {

Result<void> DialogPlugin::setup(App& app) {
  // A system without this facility still runs; callers get the "unavailable" error.
  app.manage(Dialogs(app.platform().create_dialogs()));
  return ok();
}

}  // namespace hm::fw
