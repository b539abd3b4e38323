#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "framework/app_context.h"
#include "framework/async_runtime.h"
#include "framework/command.h"
#include "framework/facilities/tray.h"
#include "framework/plugin.h"
#include "framework/state_registry.h"
#include "framework/window.h"

namespace hm::fw {

class AppCore;
class Platform;
class TrayCore;

// A handle to a tray icon, cheap to copy. Any thread; calls are carried to the main thread.
class Tray {
 public:
  explicit Tray(std::shared_ptr<TrayCore> core) : core_(std::move(core)) {}
  const std::string& id() const;
  Result<void> set_menu(Menu menu);
  Result<void> set_tooltip(std::string tooltip);
  Result<void> set_title(std::string title);

 private:
  std::shared_ptr<TrayCore> core_;
};

// The running application, cheap to copy. Unless noted, members may be called from any thread.
class App {
 public:
  using CommandHandler = std::function<bool(App&, const InvokeRequest&, Responder&)>;
  using MenuHandler = std::function<void(App&, const std::string& item_id)>;

  explicit App(std::shared_ptr<AppCore> core) : core_(std::move(core)) {}

  // Managed states.
  template <class T>
  bool manage(T value) {
    return states().manage(std::move(value));
  }
  template <class T>
  T* try_state() const {
    return states().try_get<T>();
  }
  template <class T>
  Result<T*> state() const {
    return states().get<T>();
  }

  // Windows.
  Result<Window> create_window(WindowConfig config);
  std::optional<Window> get_window(std::string_view label) const;
  std::vector<Window> windows() const;

  // Monitors and the cursor, in physical pixels.
  Result<std::optional<Monitor>> primary_monitor();
  Result<std::vector<Monitor>> available_monitors();
  Result<std::optional<Monitor>> monitor_from_point(PhysicalPosition point);
  Result<PhysicalPosition> cursor_position();

  // Sends an event to every listening page of every window.
  Result<void> emit(const std::string& event, const Json& payload);
  // The same, only while the window `label` exists; nothing is sent otherwise.
  Result<void> emit_if_window_exists(std::string_view label, const std::string& event,
                                     const Json& payload);

  // Tray icons.
  Result<Tray> build_tray(TrayConfig config, MenuHandler on_menu);
  std::optional<Tray> tray_by_id(std::string_view id) const;

  // Adds a plugin to the running application; its setup runs at once (on the main thread).
  Result<void> add_plugin(std::unique_ptr<Plugin> plugin);

  AsyncRuntime& runtime() const;
  Clock& clock() const;
  EventLoop& loop() const;
  Platform& platform() const;
  const AppContext& context() const;
  // The per-user application-configuration directory (it may not exist yet).
  std::filesystem::path app_config_dir() const;

  // Ends the event loop with `status` after the plugins' exit hooks have run.
  void exit(int status);

  // Runs the event loop: the setup hook first, then events until exit. Main thread. Returns the
  // exit status.
  int run();

  const std::shared_ptr<AppCore>& core() const { return core_; }

 private:
  StateRegistry& states() const;
  std::shared_ptr<AppCore> core_;
};

// Assembles an application: plugins in order, the setup hook and the command handler.
class AppBuilder {
 public:
  using SetupHook = std::function<Result<void>(App&)>;

  AppBuilder& plugin(std::unique_ptr<Plugin> plugin);
  AppBuilder& setup(SetupHook hook);
  AppBuilder& invoke_handler(App::CommandHandler handler);

  // Prepares the backend and sets up the plugins one by one in registration order; the first
  // that fails ends the build with an error naming its identifier. A plugin that hands this
  // start over to a running instance ends it with errc::kHandedOver. Main thread.
  Result<App> build(Platform& platform, AppContext context);

  const std::vector<std::unique_ptr<Plugin>>& plugins() const { return plugins_; }

 private:
  std::vector<std::unique_ptr<Plugin>> plugins_;
  SetupHook setup_;
  App::CommandHandler handler_;
};

}  // namespace hm::fw
