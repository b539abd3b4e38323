#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "framework/app_context.h"
#include "framework/clock.h"
#include "framework/event_loop.h"
#include "framework/facilities/autostart.h"
#include "framework/facilities/clipboard.h"
#include "framework/facilities/dialogs.h"
#include "framework/facilities/foreground_window.h"
#include "framework/facilities/global_shortcut.h"
#include "framework/facilities/http_client.h"
#include "framework/facilities/key_simulator.h"
#include "framework/facilities/notifications.h"
#include "framework/facilities/opener.h"
#include "framework/facilities/process_control.h"
#include "framework/facilities/single_instance.h"
#include "framework/facilities/tray.h"
#include "framework/facilities/updater.h"
#include "framework/geometry.h"
#include "framework/main_thread_facilities.h"
#include "framework/native_window.h"
#include "framework/window_config.h"

namespace hm::fw {

// A thread the caller joins; dropping its handle unjoined lets it run on.
class JoinableThread {
 public:
  virtual ~JoinableThread() = default;
  virtual void join() = 0;
};

inline constexpr size_t kDefaultStack = 0;

// A platform backend: the event loop, windows with web views, monitors and the facilities.
// Unless a member says otherwise it is called on the main thread. A facility the backend does
// not provide answers "unavailable"; it is never a silent no-op.
class Platform {
 public:
  virtual ~Platform() = default;

  virtual EventLoop& event_loop() = 0;
  virtual Clock& clock() = 0;  // any thread
  // The process's command line, the program's own name first. Any thread.
  virtual std::vector<std::string> command_line() = 0;
  // The operating system's id of this process. Any thread.
  virtual int64_t process_id() const = 0;
  // Starts a thread with the given stack size (kDefaultStack: the system's). Any thread.
  virtual Result<std::unique_ptr<JoinableThread>> start_thread(std::string name, size_t stack_bytes,
                                                               std::function<void()> body) = 0;
  // Base directory of per-user application configuration; the app's own is below it.
  virtual std::filesystem::path config_home() = 0;

  // Prepares the backend for the application: the asset scheme, the page-side scripts.
  // `context` outlives the backend's use of it.
  virtual Result<void> init(const AppContext& context) = 0;
  // The origin of embedded content, e.g. "harrowmint://localhost".
  virtual std::string local_origin() const = 0;

  // Builds the window hidden, where the platform puts a new one: build_native_window places
  // and shows it, so `config.visible` and `config.position` are not the backend's to apply.
  virtual Result<std::unique_ptr<NativeWindow>> create_window(const WindowConfig& config,
                                                              NativeWindowHost& host) = 0;
  virtual Result<std::vector<Monitor>> available_monitors() = 0;
  virtual Result<std::optional<Monitor>> primary_monitor() = 0;
  virtual Result<PhysicalPosition> cursor_position() = 0;

  // The main-thread facilities: every call on what these return is checked to run on the main
  // thread, whichever backend made it (the backend implements the make_ hooks below).
  Result<std::unique_ptr<TrayBackend>> create_tray(const TrayConfig& config, TrayHost& host) {
    return checked(make_tray(config, host));
  }
  Result<std::unique_ptr<GlobalShortcutBackend>> create_global_shortcuts() {
    return checked(make_global_shortcuts());
  }
  Result<std::unique_ptr<ClipboardBackend>> create_clipboard() { return checked(make_clipboard()); }
  Result<std::unique_ptr<KeySimulatorBackend>> create_key_simulator() {
    return checked(make_key_simulator());
  }
  Result<std::unique_ptr<ForegroundWindowBackend>> create_foreground_window() {
    return checked(make_foreground_window());
  }
  Result<std::unique_ptr<DialogBackend>> create_dialogs() { return checked(make_dialogs()); }

  virtual Result<std::unique_ptr<SingleInstanceBackend>> create_single_instance() {
    return unavailable("single start");
  }
  virtual Result<std::unique_ptr<AutostartBackend>> create_autostart(
      const std::vector<std::string>& /*launch_args*/) {
    return unavailable("start at sign-in");
  }
  virtual Result<std::unique_ptr<NotificationBackend>> create_notifications() {
    return unavailable("notifications");
  }
  virtual Result<std::unique_ptr<OpenerBackend>> create_opener() {
    return unavailable("the opener");
  }
  virtual Result<std::unique_ptr<ProcessControlBackend>> create_process_control() {
    return unavailable("process control");
  }
  virtual Result<std::unique_ptr<InstallerLauncherBackend>> create_installer_launcher() {
    return unavailable("the installer launcher");
  }
  // Any thread.
  virtual Result<std::unique_ptr<HttpClientBackend>> create_http_client(
      const HttpClientConfig& /*config*/) {
    return unavailable("the HTTP client");
  }

 protected:
  virtual Result<std::unique_ptr<TrayBackend>> make_tray(const TrayConfig& /*config*/,
                                                         TrayHost& /*host*/) {
    return unavailable("the tray");
  }
  virtual Result<std::unique_ptr<GlobalShortcutBackend>> make_global_shortcuts() {
    return unavailable("the global-shortcut registry");
  }
  virtual Result<std::unique_ptr<ClipboardBackend>> make_clipboard() {
    return unavailable("the clipboard");
  }
  virtual Result<std::unique_ptr<KeySimulatorBackend>> make_key_simulator() {
    return unavailable("key simulation");
  }
  virtual Result<std::unique_ptr<ForegroundWindowBackend>> make_foreground_window() {
    return unavailable("the foreground-window query");
  }
  virtual Result<std::unique_ptr<DialogBackend>> make_dialogs() { return unavailable("dialogs"); }

 private:
  template <class Backend>
  Result<std::unique_ptr<Backend>> checked(Result<std::unique_ptr<Backend>> made) {
    if (!made) return made.error();
    return on_main_only(event_loop(), std::move(made).value());
  }
};

// The backend this build was made with (defined in src/platform/<backend>/).
std::unique_ptr<Platform> create_default_platform();

}  // namespace hm::fw
