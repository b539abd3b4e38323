#pragma once

#include <string>
#include <vector>

#include "framework/facilities/autostart.h"
#include "framework/plugin.h"
#include "framework/plugins/facility_handle.h"

namespace hm::fw {

// The managed state through which the program reaches the sign-in entry.
struct AutostartFacility : FacilityHandle<AutostartBackend> {
  using FacilityHandle::FacilityHandle;
};

class AutostartPlugin final : public Plugin {
 public:
  // `launch_args`: what the sign-in entry passes the program.
  explicit AutostartPlugin(std::vector<std::string> launch_args)
      : launch_args_(std::move(launch_args)) {}
  std::string_view identifier() const override { return "autostart"; }
  Result<void> setup(App& app) override;
  const std::vector<std::string>& launch_args() const { return launch_args_; }

 private:
  std::vector<std::string> launch_args_;
};

}  // namespace hm::fw
