#pragma once

#include "framework/facilities/opener.h"
#include "framework/plugin.h"
#include "framework/plugins/facility_handle.h"

namespace hm::fw {

// The managed state through which the program reaches this facility.
struct OpenerFacility : FacilityHandle<OpenerBackend> {
  using FacilityHandle::FacilityHandle;
};

class OpenerPlugin final : public Plugin {
 public:
  std::string_view identifier() const override { return "opener"; }
  Result<void> setup(App& app) override;
};

}  // namespace hm::fw
