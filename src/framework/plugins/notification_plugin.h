#pragma once

#include "framework/facilities/notifications.h"
#include "framework/plugin.h"
#include "framework/plugins/facility_handle.h"

namespace hm::fw {

// The managed state through which the program reaches this facility.
struct NotificationState : FacilityHandle<NotificationBackend> {
  using FacilityHandle::FacilityHandle;
};

class NotificationPlugin final : public Plugin {
 public:
  std::string_view identifier() const override { return "notification"; }
  Result<void> setup(App& app) override;
};

}  // namespace hm::fw
