#pragma once

#include <string_view>

#include "framework/command.h"
#include "framework/result.h"

namespace hm::fw {

class App;
class Window;

// A facility added to the application. Every hook runs on the main thread.
class Plugin {
 public:
  virtual ~Plugin() = default;

  // The identifier, which also names its command group ("plugin:<identifier>|<command>").
  virtual std::string_view identifier() const = 0;
  // Called once, in registration order, while the application is built (or when the plugin is
  // added to the running application). A failure ends the build.
  virtual Result<void> setup(App& /*app*/) { return ok(); }
  // A window was just created.
  virtual void on_window_created(App& /*app*/, Window& /*window*/) {}
  // The application is about to exit.
  virtual void on_exit(App& /*app*/) {}
  // A page command of this plugin's group that the access gate admitted. Returns false when the
  // plugin has no such command (the framework then answers "not found").
  virtual bool handle_command(App& /*app*/, const InvokeRequest& /*request*/,
                              std::string_view /*command*/, Responder& /*responder*/) {
    return false;
  }
};

}  // namespace hm::fw
