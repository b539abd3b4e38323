#pragma once

#include <memory>

#include "framework/platform.h"
#include "platform/gtk/gtk_event_loop.h"
#include "platform/gtk/render_policy.h"

typedef struct _WebKitWebContext WebKitWebContext;
typedef struct _WebKitWebView WebKitWebView;
typedef struct _WebKitURISchemeRequest WebKitURISchemeRequest;

namespace hm::gtk {

// The Linux backend: GTK3, WebKitGTK 4.1 and X11.
class GtkPlatform final : public fw::Platform {
 public:
  GtkPlatform();
  ~GtkPlatform() override;

  fw::EventLoop& event_loop() override { return loop_; }
  fw::Clock& clock() override { return clock_; }
  std::vector<std::string> command_line() override;
  int64_t process_id() const override;
  fw::Result<std::unique_ptr<fw::JoinableThread>> start_thread(std::string name, size_t stack_bytes,
                                                               std::function<void()> body) override;
  std::filesystem::path config_home() override;

  fw::Result<void> init(const fw::AppContext& context) override;
  std::string local_origin() const override { return "harrowmint://localhost"; }

  fw::Result<std::unique_ptr<fw::NativeWindow>> create_window(const fw::WindowConfig& config,
                                                              fw::NativeWindowHost& host) override;
  fw::Result<std::vector<fw::Monitor>> available_monitors() override;
  fw::Result<std::optional<fw::Monitor>> primary_monitor() override;
  fw::Result<fw::PhysicalPosition> cursor_position() override;

  // Facilities: the tray over D-Bus, global shortcuts through X11 key grabs.
  fw::Result<std::unique_ptr<fw::TrayBackend>> make_tray(const fw::TrayConfig& config,
                                                         fw::TrayHost& host) override;
  fw::Result<std::unique_ptr<fw::GlobalShortcutBackend>> make_global_shortcuts() override;
  // Notifications through the freedesktop service on the session bus.
  fw::Result<std::unique_ptr<fw::NotificationBackend>> create_notifications() override;
  // The selection grab's primitives: GtkClipboard, XTest, the EWMH active window.
  fw::Result<std::unique_ptr<fw::ClipboardBackend>> make_clipboard() override;
  fw::Result<std::unique_ptr<fw::KeySimulatorBackend>> make_key_simulator() override;
  fw::Result<std::unique_ptr<fw::ForegroundWindowBackend>> make_foreground_window() override;
  fw::Result<std::unique_ptr<fw::AutostartBackend>> create_autostart(
      const std::vector<std::string>& launch_args) override;
  // Single start through a Unix socket in the user's runtime folder; GTK message dialogs.
  fw::Result<std::unique_ptr<fw::SingleInstanceBackend>> create_single_instance() override;
  fw::Result<std::unique_ptr<fw::DialogBackend>> make_dialogs() override;
  // The update facility: libcurl and a detached ".run" installer.
  fw::Result<std::unique_ptr<fw::HttpClientBackend>> create_http_client(
      const fw::HttpClientConfig& config) override;
  fw::Result<std::unique_ptr<fw::InstallerLauncherBackend>> create_installer_launcher() override;

 private:
  // Answers a request of the local scheme from the embedded assets.
  static void serve_asset(WebKitURISchemeRequest* request, void* self);

  GtkEventLoop loop_;
  fw::SystemClock clock_;
  const fw::AppContext* context_ = nullptr;
  WebKitWebContext* web_context_ = nullptr;  // ours, kept until the process ends
  WebRendering rendering_ = WebRendering::kEngineDefault;
  // The first view still alive: later views share its web process. Cleared by GObject when the
  // view goes.
  WebKitWebView* process_host_view_ = nullptr;
};

}  // namespace hm::gtk
