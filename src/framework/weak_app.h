#pragma once

#include <memory>
#include <optional>

#include "framework/app.h"

namespace hm::fw {

// A reference to the application that does not keep it alive. Handlers stored inside the
// application (window, tray, shortcut and notification handlers) hold one, so they form no
// ownership cycle with it.
class WeakApp {
 public:
  explicit WeakApp(const App& app) : core_(app.core()) {}

  // The application, while it still exists.
  std::optional<App> lock() const {
    if (auto core = core_.lock()) return App(std::move(core));
    return std::nullopt;
  }

 private:
  std::weak_ptr<AppCore> core_;
};

}  // namespace hm::fw
