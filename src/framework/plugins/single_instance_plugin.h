#pragma once

#include <functional>
#include <string>
#include <vector>

#include "framework/plugin.h"

namespace hm::fw {

// Keeps one running instance: a second start hands its command line to the first, and the
// build of its application ends with errc::kHandedOver before any window exists. The callback
// runs on the main thread of the running instance.
class SingleInstancePlugin final : public Plugin {
 public:
  using Callback = std::function<void(App&, std::vector<std::string> args, std::string cwd)>;
  explicit SingleInstancePlugin(Callback callback) : callback_(std::move(callback)) {}
  std::string_view identifier() const override { return "single-instance"; }
  Result<void> setup(App& app) override;

 private:
  Callback callback_;
};

}  // namespace hm::fw
