#pragma once

#include "framework/facilities/dialogs.h"
#include "framework/plugin.h"
#include "framework/plugins/facility_handle.h"

namespace hm::fw {

// The managed state through which the program reaches this facility.
struct Dialogs : FacilityHandle<DialogBackend> {
  using FacilityHandle::FacilityHandle;
};

class DialogPlugin final : public Plugin {
 public:
  std::string_view identifier() const override { return "dialog"; }
  Result<void> setup(App& app) override;
};

}  // namespace hm::fw
