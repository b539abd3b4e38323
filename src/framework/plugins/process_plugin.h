#pragma once

#include "framework/facilities/process_control.h"
#include "framework/plugin.h"
#include "framework/plugins/facility_handle.h"

namespace hm::fw {

// The managed state through which the program reaches this facility.
struct ProcessControlFacility : FacilityHandle<ProcessControlBackend> {
  using FacilityHandle::FacilityHandle;
};

class ProcessPlugin final : public Plugin {
 public:
  std::string_view identifier() const override { return "process"; }
  Result<void> setup(App& app) override;
};

}  // namespace hm::fw
