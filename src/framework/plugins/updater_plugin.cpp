/*
 * Stores the configuration's "updater" settings, or an empty object when absent, together with
 * this system's installer launcher or the error explaining its absence.
 */
#include "framework/plugins/updater_plugin.h"

#include "framework/app.h"
#include "framework/platform.h"

namespace hm::fw {

Result<void> UpdaterPlugin::setup(App& app) {
  const auto& settings = app.context().config.plugin_settings;
  auto it = settings.find("updater");
  app.manage(UpdaterState{
      it == settings.end() ? Json::object() : it->second,
      FacilityHandle<InstallerLauncherBackend>(app.platform().create_installer_launcher())});
  return ok();
}

}  // namespace hm::fw
