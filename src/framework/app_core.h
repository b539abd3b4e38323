/*
 * Declares the application's shared core and the per-tray object that menu clicks pass through.
 * AppCore holds the platform, context, state registry and async runtime, and keeps plugins,
 * windows and trays in tables that one mutex guards. Windows report page calls, their destruction
 * and permission checks to the core through the WindowOwner interface. TrayCore keeps only a weak
 * reference back to the core, which does not keep the core alive.
 */
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "framework/app.h"
#include "framework/platform.h"

namespace hm::fw {

class TrayCore final : public TrayHost {
 public:
  TrayCore(std::string id, EventLoop& loop, std::weak_ptr<AppCore> app, App::MenuHandler handler)
      : id_(std::move(id)), loop_(loop), app_(std::move(app)), handler_(std::move(handler)) {}

  const std::string& id() const { return id_; }
  EventLoop& loop() const { return loop_; }
  TrayBackend* backend() const { return backend_.get(); }
  // Replaces any backend attached before; the previous one is destroyed by the unique_ptr
  // assignment.
  void attach(std::unique_ptr<TrayBackend> backend) { backend_ = std::move(backend); }

  void on_menu_item(const std::string& item_id) override;

 private:
  std::string id_;
  EventLoop& loop_;
  std::weak_ptr<AppCore> app_;
  App::MenuHandler handler_;
  std::unique_ptr<TrayBackend> backend_;
};

// The application's shared core. Its lock guards the tables only and is never held while a
// window, plugin, handler or backend runs.
class AppCore final : public WindowOwner, public std::enable_shared_from_this<AppCore> {
 public:
  AppCore(Platform& platform, AppContext context, App::CommandHandler handler,
          AppBuilder::SetupHook setup);
  ~AppCore() override;

  Platform& platform;
  AppContext context;
  StateRegistry states;
  AsyncRuntime runtime;

  // shared_from_this needs the core to be owned by a shared_ptr already; called from the
  // constructor or on an object not so owned, it throws std::bad_weak_ptr.
  App handle() { return App(shared_from_this()); }

  // Plugins, in registration order. Main thread.
  Result<void> setup_plugin(std::unique_ptr<Plugin> plugin);
  std::vector<Plugin*> plugin_list() const;
  Plugin* find_plugin(std::string_view identifier) const;

  // Windows and trays.
  std::shared_ptr<WindowCore> find_window(std::string_view label) const;
  std::vector<std::shared_ptr<WindowCore>> window_list() const;
  void add_window(std::shared_ptr<WindowCore> window);
  std::shared_ptr<TrayCore> find_tray(std::string_view id) const;
  void add_tray(std::shared_ptr<TrayCore> tray);

  // WindowOwner.
  void route_page_call(WindowCore& window, PageCall call) override;
  void window_destroyed(const std::string& label) override;
  bool page_may_call(const WindowCore& window, const std::string& command_key) override;

  // Moves the hook out of the core, so a later call gets only the moved-from value.
  AppBuilder::SetupHook take_setup() { return std::move(setup_); }
  bool exiting = false;  // main thread

 private:
  void dispatch(const InvokeRequest& request, Responder& responder);

  App::CommandHandler handler_;
  AppBuilder::SetupHook setup_;
  // Mutable so that the const lookups and lists can lock it.
  mutable std::mutex mutex_;
  std::vector<std::unique_ptr<Plugin>> plugins_;
  // The transparent comparator std::less<> allows lookup by string_view without building a
  // std::string key.
  std::map<std::string, std::shared_ptr<WindowCore>, std::less<>> windows_;
  std::map<std::string, std::shared_ptr<TrayCore>, std::less<>> trays_;
};

}  // namespace hm::fw
