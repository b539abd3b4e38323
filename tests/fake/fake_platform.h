#pragma once

#include <atomic>
#include <chrono>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "fake/fake_clipboard.h"
#include "fake/fake_dialogs.h"
#include "fake/fake_event_loop.h"
#include "fake/fake_foreground_window.h"
#include "fake/fake_global_shortcuts.h"
#include "fake/fake_key_simulator.h"
#include "fake/fake_notifications.h"
#include "fake/fake_single_instance.h"
#include "fake/fake_tray.h"
#include "fake/fake_update_feed.h"
#include "fake/running_threads.h"
#include "fake/virtual_clock.h"
#include "framework/platform.h"

namespace hm::fake {

// A window that records what it was asked and lets a test raise its events. Like a display's
// window it reports each move it is given, on screen or not, and has X11's coordinate range.
class FakeWindow final : public fw::NativeWindow {
 public:
  FakeWindow(fw::WindowConfig config, fw::NativeWindowHost& host);

  fw::Result<void> show() override;
  fw::Result<void> hide() override;
  fw::Result<void> set_focus() override;
  fw::Result<void> unminimize() override;
  fw::Result<void> center() override;
  fw::Result<bool> is_visible() override { return visible; }
  fw::Result<bool> is_minimized() override { return minimized; }
  fw::Result<bool> is_maximized() override { return maximized; }
  fw::Result<bool> is_fullscreen() override { return fullscreen; }
  fw::Result<bool> is_decorated() override { return decorated; }
  fw::Result<void> set_maximized(bool v) override;
  fw::Result<void> set_fullscreen(bool v) override;
  fw::Result<void> set_decorations(bool v) override;
  fw::Result<fw::PhysicalPosition> outer_position() override { return position; }
  fw::Result<void> set_outer_position(fw::PhysicalPosition p) override;
  fw::CoordinateRange coordinate_range() const override { return coordinates; }
  fw::Result<fw::PhysicalSize> inner_size() override { return size; }
  fw::Result<void> set_inner_size(fw::PhysicalSize s) override;
  fw::Result<fw::PhysicalSize> outer_size() override { return size; }
  fw::Result<double> scale_factor() override { return scale; }
  fw::Result<void> start_dragging() override;
  fw::Result<void> navigate(const std::string& url) override;
  fw::Result<std::string> url() override { return current_url; }
  fw::Result<void> set_zoom(double factor) override;
  fw::Result<double> zoom() override { return zoom_factor; }
  fw::Result<void> deliver_event(const std::string& event, const fw::Json& payload) override;

  // Test controls.
  void raise(fw::WindowEvent event) { host_.on_window_event(event); }
  // Simulates a page of `page_url` calling `command`; returns the reply once it came. Called on
  // the main thread, it then runs the loop's pending work, as the real loop would.
  std::optional<fw::Reply> call(const std::string& page_url, const std::string& command,
                                fw::Json args = fw::Json::object());
  void commit(const std::string& page_url) { host_.on_page_committed(page_url); }
  // A top-level load of `page_url` ended without its page; true when the host put a page of
  // its own in its place.
  bool fail_load(const std::string& page_url, fw::LoadFailure failure) {
    return host_.on_load_failed(page_url, failure);
  }
  void fail_web_process(const fw::WebProcessFailure& failure) {
    host_.on_web_process_failed(failure);
  }
  // The page or the user started a navigation; returns what the host decided.
  fw::NavigationDecision request_navigation(const fw::NavigationRequest& request) {
    return host_.on_navigation_requested(request);
  }
  // The user pressed a zoom key.
  void press_zoom(fw::ZoomStep step) { host_.on_zoom_requested(step); }

  fw::WindowConfig config;
  FakeEventLoop* loop = nullptr;  // the platform's, for windows it made
  std::vector<std::string> log;   // operations in order: "show", "hide", "focus", ...
  std::vector<std::pair<std::string, fw::Json>> delivered;  // events the page received
  std::optional<fw::Error> fail_next;  // the next operation fails with this error
  bool visible;
  bool minimized = false;  // a test sets it, as the user would minimise the window
  bool maximized = false;
  bool fullscreen = false;
  bool decorated;
  bool focused = false;
  bool button_held = false;  // a test sets it, as the user would hold a button on the page
  fw::PhysicalPosition position;
  fw::CoordinateRange coordinates{INT16_MIN, INT16_MAX};
  fw::PhysicalSize size;
  double scale = 1.0;
  double zoom_factor = 1.0;
  std::string current_url;

 private:
  fw::Result<void> record(std::string what);
  fw::NativeWindowHost& host_;
};

// An in-memory backend: windows, monitors, the cursor and a virtual clock.
class FakePlatform final : public fw::Platform {
  // First, so it is destroyed last.
  VirtualClock clock_;
  std::shared_ptr<RunningThreads> threads_ = std::make_shared<RunningThreads>();

 public:
  FakePlatform();
  ~FakePlatform() override;

  fw::EventLoop& event_loop() override { return loop; }
  fw::Clock& clock() override { return clock_; }
  std::vector<std::string> command_line() override { return args; }
  static constexpr int64_t kProcessId = 4242;
  int64_t process_id() const override { return kProcessId; }
  fw::Result<std::unique_ptr<fw::JoinableThread>> start_thread(std::string name, size_t stack_bytes,
                                                               std::function<void()> body) override;
  std::filesystem::path config_home() override { return config_dir; }
  fw::Result<void> init(const fw::AppContext& context) override;
  std::string local_origin() const override { return "harrowmint://localhost"; }
  fw::Result<std::unique_ptr<fw::NativeWindow>> create_window(const fw::WindowConfig& config,
                                                              fw::NativeWindowHost& host) override;
  fw::Result<std::vector<fw::Monitor>> available_monitors() override { return monitors; }
  fw::Result<std::optional<fw::Monitor>> primary_monitor() override;
  fw::Result<fw::PhysicalPosition> cursor_position() override { return cursor; }

  fw::Result<std::unique_ptr<fw::SingleInstanceBackend>> create_single_instance() override;
  fw::Result<std::unique_ptr<fw::AutostartBackend>> create_autostart(
      const std::vector<std::string>& launch_args) override;
  fw::Result<std::unique_ptr<fw::DialogBackend>> make_dialogs() override;
  fw::Result<std::unique_ptr<fw::NotificationBackend>> create_notifications() override;
  fw::Result<std::unique_ptr<fw::OpenerBackend>> create_opener() override;
  fw::Result<std::unique_ptr<fw::ProcessControlBackend>> create_process_control() override;
  fw::Result<std::unique_ptr<fw::InstallerLauncherBackend>> create_installer_launcher() override;
  fw::Result<std::unique_ptr<fw::HttpClientBackend>> create_http_client(
      const fw::HttpClientConfig& config) override;
  fw::Result<std::unique_ptr<fw::TrayBackend>> make_tray(const fw::TrayConfig& config,
                                                         fw::TrayHost& host) override;
  fw::Result<std::unique_ptr<fw::GlobalShortcutBackend>> make_global_shortcuts() override;

  FakeWindow* window(const std::string& label) const;
  FakeTray* tray(const std::string& id) const;

  FakeEventLoop loop;
  VirtualClock& virtual_clock() { return clock_; }
  std::vector<std::string> args = {"harrowmint-desktop"};
  std::filesystem::path config_dir;  // a fresh temporary folder, removed with the platform
  std::vector<fw::Monitor> monitors;
  std::optional<size_t> primary = 0;  // index into monitors
  std::optional<fw::Error> monitor_error;
  fw::PhysicalPosition cursor;
  std::optional<fw::Error> thread_error;  // start_thread fails with it
  std::optional<fw::Error> init_error;    // init fails with it
  std::optional<fw::Error> window_error;  // create_window fails with it
  size_t last_stack_bytes = 0;
  std::string last_thread_name;
  std::vector<std::pair<std::string, size_t>> started_threads;  // name and stack, in order
  std::vector<std::string> created;                             // labels, in creation order
  bool skip_thread_body = false;  // the started thread ends without running its body
  // Threads started here whose body has not returned, joined or not.
  size_t running_threads() const { return threads_->count(); }
  // How long the platform's end waits for the application's threads to end. They end at once
  // when the application is gone; a thread still running then fails the test.
  std::chrono::milliseconds teardown_grace{2000};
  // Single start, on the user's table of running instances: the check fails with
  // `single_instance_error`; with `running_elsewhere` another process runs, and this start hands
  // its command line over (kept in `handed_over`); otherwise it becomes the running instance and
  // `second_start` is what a later start would call (from any thread).
  std::optional<fw::Error> single_instance_error;
  bool running_elsewhere = false;
  std::optional<std::pair<std::vector<std::string>, std::string>> handed_over;
  std::string single_instance_id;
  fw::SingleInstanceBackend::SecondStart second_start;
  FakeInstanceTable instances;
  std::optional<fw::Error> dialogs_error;  // create_dialogs fails with it
  FakeDialogs dialogs;
  std::vector<std::string> facility_calls;  // facilities asked for, in order
  std::vector<std::string> autostart_args;
  // The sign-in entry, when a test offers one (by default the facility is unavailable).
  bool autostart_available = false;
  bool autostart_enabled = false;
  std::optional<fw::Error> autostart_error;      // enable and disable fail with it
  std::optional<fw::Error> tray_error;           // create_tray fails with it
  std::optional<fw::Error> shortcuts_error;      // create_global_shortcuts fails with it
  FakeShortcutTable shortcuts;                   // the system's shortcut table
  FakeNotifications notifications;               // the desktop's notification service
  std::optional<fw::Error> notifications_error;  // create_notifications fails with it
  FakeUpdateFeed update_feed;  // the network and installers of the update facility

  // The selection grab's facilities: one system clipboard, keyboard and front window, shared by
  // every handle made; each factory fails with its error when one is set.
  fw::Result<std::unique_ptr<fw::ClipboardBackend>> make_clipboard() override;
  fw::Result<std::unique_ptr<fw::KeySimulatorBackend>> make_key_simulator() override;
  fw::Result<std::unique_ptr<fw::ForegroundWindowBackend>> make_foreground_window() override;
  std::optional<fw::Error> clipboard_error;
  std::optional<fw::Error> key_simulator_error;
  std::optional<fw::Error> foreground_error;
  FakeClipboard clipboard{clock_};
  FakeKeySimulator keys{clipboard};
  FakeForegroundWindow foreground;

 private:
  std::map<std::string, FakeWindow*> windows_;
  std::map<std::string, FakeTray*> trays_;
};

// One monitor at the origin with the given work area and scale.
fw::Monitor make_monitor(uint32_t work_width, uint32_t work_height, double scale,
                         fw::PhysicalPosition origin = {});

}  // namespace hm::fake
