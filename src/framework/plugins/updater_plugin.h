#pragma once

#include "framework/facilities/updater.h"
#include "framework/json.h"
#include "framework/plugin.h"
#include "framework/plugins/facility_handle.h"

namespace hm::fw {

// The managed state of the update facility: its settings from the configuration and the
// installer launcher of this system. `Updater` (update/updater.h) is built from it per attempt.
struct UpdaterState {
  Json settings;  // the configuration's "updater" object
  FacilityHandle<InstallerLauncherBackend> launcher;
};

class UpdaterPlugin final : public Plugin {
 public:
  std::string_view identifier() const override { return "updater"; }
  Result<void> setup(App& app) override;
};

}  // namespace hm::fw
