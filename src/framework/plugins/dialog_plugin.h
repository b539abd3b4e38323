#pragma once

#include <functional>

#include "framework/facilities/dialogs.h"
#include "framework/plugin.h"
#include "framework/plugins/facility_handle.h"

namespace hm::fw {

class App;

// The managed state through which the program reaches this facility.
struct DialogFacility : FacilityHandle<DialogBackend> {
  using FacilityHandle::FacilityHandle;
};

class DialogPlugin final : public Plugin {
 public:
  std::string_view identifier() const override { return "dialog"; }
  Result<void> setup(App& app) override;
};

// Asks `question` through the dialog facility and returns at once. `on_answer` runs once, on a
// thread of its own (never the main thread), with the user's answer; a question that cannot be
// shown (no facility, or the system refuses it) is answered no. Any thread.
void ask_yes_no(App& app, YesNoQuestion question, std::function<void(bool yes)> on_answer);

}  // namespace hm::fw
