/*
 * Implements the in-memory platform for tests. Each factory on FakePlatform first returns the
 * error a test set for it, and most note the facility asked for. Windows record each operation
 * through record_call and change their state only when that call succeeds; they report moves and
 * page calls to their host. Notifications, clipboard, keys and the instance table are single
 * objects on the platform that every handle refers to. Destruction shuts the loop and dialogs
 * first, then waits for started threads and clock sleepers, failing the test or aborting when they
 * outlive it.
 */
#include "fake/fake_platform.h"

#include "fake/call_log.h"
#include "framework/local_asset_url.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <thread>

namespace hm::fake {

// The configured inner size is rounded to whole pixels, so 800.6 by 600.4 becomes 801 by 600.
FakeWindow::FakeWindow(fw::WindowConfig cfg, fw::NativeWindowHost& host)
    : config(std::move(cfg)),
      visible(false),  // built hidden and unplaced, as every backend builds a window
      decorated(config.decorations),
      position{},
      size{static_cast<uint32_t>(std::lround(config.inner_size.width)),
           static_cast<uint32_t>(std::lround(config.inner_size.height))},
      host_(host) {
  // An app URL becomes a full URL on the same origin local_origin() returns; any other kind is
  // kept exactly as given.
  current_url = config.url.kind == fw::WebviewUrl::Kind::kApp
                    ? fw::local_asset_url("harrowmint://localhost", config.url.value)
                    : config.url.value;
}

// Every operation passes through here, so each one is logged and can be made to fail by fail_next;
// callers leave their state untouched when it fails.
fw::Result<void> FakeWindow::record(std::string what) {
  return record_call(log, fail_next, std::move(what));
}

fw::Result<void> FakeWindow::show() {
  auto r = record("show");
  if (r) visible = true;
  return r;
}
fw::Result<void> FakeWindow::hide() {
  auto r = record("hide");
  if (r) {
    visible = false;
    // Hiding also drops focus, so a hidden window never reads as focused.
    focused = false;
  }
  return r;
}
fw::Result<void> FakeWindow::set_focus() {
  auto r = record("focus");
  if (r) {
    // A platform's activation, like GTK's present: it maps and restores what it focuses.
    visible = true;
    minimized = false;
    focused = true;
  }
  return r;
}
fw::Result<void> FakeWindow::unminimize() {
  auto r = record("unminimize");
  if (r) minimized = false;
  return r;
}
fw::Result<void> FakeWindow::center() {
  return record("center");
}
fw::Result<void> FakeWindow::set_maximized(bool v) {
  auto r = record(v ? "maximize" : "unmaximize");
  if (r) maximized = v;
  return r;
}
fw::Result<void> FakeWindow::set_fullscreen(bool v) {
  auto r = record(v ? "fullscreen" : "unfullscreen");
  if (r) fullscreen = v;
  return r;
}
fw::Result<void> FakeWindow::set_decorations(bool v) {
  auto r = record(v ? "decorate" : "undecorate");
  if (r) decorated = v;
  return r;
}
fw::Result<void> FakeWindow::set_outer_position(fw::PhysicalPosition p) {
  auto r = record("move " + std::to_string(p.x) + "," + std::to_string(p.y));
  if (!r) return r;
  position = p;
  fw::WindowEvent moved;
  moved.kind = fw::WindowEvent::Kind::kMoved;
  moved.position = p;
  // The host hears of every successful move, even one to the position the window already had.
  host_.on_window_event(moved);
  return r;
}
fw::Result<void> FakeWindow::set_inner_size(fw::PhysicalSize s) {
  auto r = record("resize " + std::to_string(s.width) + "x" + std::to_string(s.height));
  if (r) size = s;
  return r;
}
fw::Result<void> FakeWindow::start_dragging() {
  auto r = record("start_dragging");
  if (!r) return r;
  // The record comes first, so a drag with no held button is still logged, and an error set in
  // fail_next wins over the missing button.
  if (!button_held) {
    return fw::Error::make(
        fw::errc::kPlatform,
        "no mouse button is held down on the window, so there is nothing to drag");
  }
  button_held = false;  // the window manager takes the pointer from here
  return r;
}
fw::Result<void> FakeWindow::navigate(const std::string& url) {
  auto r = record("navigate " + url);
  if (r) current_url = url;
  return r;
}
fw::Result<void> FakeWindow::set_zoom(double factor) {
  auto r = record("zoom " + std::to_string(factor));
  if (r) zoom_factor = factor;
  return r;
}
fw::Result<void> FakeWindow::deliver_event(const std::string& event, const fw::Json& payload) {
  auto r = record("event " + event);
  if (r) delivered.emplace_back(event, payload);
  return r;
}

std::optional<fw::Reply> FakeWindow::call(const std::string& page_url, const std::string& command,
                                          fw::Json args) {
  std::optional<fw::Reply> reply;
  // The reply callback only stores the answer; the host may give it at once or from queued work.
  host_.on_page_call(fw::PageCall{command, std::move(args), page_url,
                                  [&reply](fw::Reply r) { reply = std::move(r); }});
  // Off the main thread, or with no loop set, nothing pending runs, so only an answer the host
  // gave synchronously is returned; otherwise the result is nullopt.
  if (loop != nullptr && loop->is_main_thread()) loop->run_pending();
  return reply;
}

namespace {
class StdThread final : public fw::JoinableThread {
 public:
  explicit StdThread(std::function<void()> body) : thread_(std::move(body)) {}
  // As on the real platform, a handle dropped unjoined lets its thread run on.
  ~StdThread() override {
    if (thread_.joinable()) thread_.detach();
  }
  void join() override {
    if (thread_.joinable()) thread_.join();
  }

 private:
  std::thread thread_;
};
}  // namespace

// The default monitor has a 1920 by 1040 work area, so make_monitor gives it 1920 by 1080 bounds,
// and primary 0 points at it.
FakePlatform::FakePlatform() {
  shortcuts.loop = &loop;
  notifications.loop = &loop;
  monitors.push_back(make_monitor(1920, 1040, 1.0));
  std::string dir = (std::filesystem::temp_directory_path() / "hm-fake-XXXXXX").string();
  // mkdtemp fills in the XXXXXX inside the string's own buffer; when it fails, config_dir stays
  // empty and the destructor removes nothing.
  if (mkdtemp(dir.data()) != nullptr) config_dir = dir;
}

FakePlatform::~FakePlatform() {
  // Queued tasks and unanswered questions may hold the application's last handle: it ends here,
  // while everything its threads use still exists.
  loop.shut_down();
  dialogs.close_all();
  // A thread that held the last handle itself ends on its next sleep. Anything still running or
  // asleep on the clock after that outlives the application's end: a test left it running.
  const bool threads_ended = threads_->wait_until_none(teardown_grace);
  // When the threads did not end, the clock is checked without waiting, since the test fails
  // either way.
  const bool clock_idle =
      clock_.wait_until_no_sleepers(threads_ended ? teardown_grace : std::chrono::milliseconds(0));
  if (!threads_ended || !clock_idle) {
    ADD_FAILURE() << "the in-memory platform ends while the application still runs: threads ["
                  << threads_->names() << "], " << clock_.sleepers()
                  << " asleep on the virtual clock; something still holds the application";
    // Their sleeps end as stopped, so they can leave before the clock goes.
    clock_.close();
    // After the clock is closed, each wait gets one more grace period; if anything still runs, the
    // process aborts rather than destroy the clock and members those threads may still use.
    if (!threads_->wait_until_none(teardown_grace) ||
        !clock_.wait_until_no_sleepers(teardown_grace)) {
      std::fprintf(stderr, "threads [%s] outlive the in-memory platform\n",
                   threads_->names().c_str());
      std::abort();
    }
  }
  std::error_code ec;
  // The error_code overload makes a failed removal silent instead of throwing from a destructor.
  if (!config_dir.empty()) std::filesystem::remove_all(config_dir, ec);
}

fw::Result<std::unique_ptr<fw::JoinableThread>> FakePlatform::start_thread(
    std::string name, size_t stack_bytes, std::function<void()> body) {
  // Name and stack size are stored before the thread_error check, so a test sees what was asked
  // even when the start fails.
  last_thread_name = std::move(name);
  last_stack_bytes = stack_bytes;
  if (thread_error) return *thread_error;
  started_threads.emplace_back(last_thread_name, stack_bytes);
  // With skip_thread_body, the thread still starts and is counted, but it ends at once.
  if (skip_thread_body) body = [] {};
  threads_->started(last_thread_name);
  // The wrapper holds its own shared_ptr to the thread record, so that record stays alive for
  // ended() even if the thread runs past the platform; ended is reported only after body returns.
  auto counted = [threads = threads_, name = last_thread_name, body = std::move(body)] {
    body();
    threads->ended(name);
  };
  return std::unique_ptr<fw::JoinableThread>(std::make_unique<StdThread>(std::move(counted)));
}

fw::Result<void> FakePlatform::init(const fw::AppContext& /*context*/) {
  if (init_error) return *init_error;
  return fw::ok();
}

fw::Result<std::unique_ptr<fw::NativeWindow>> FakePlatform::create_window(
    const fw::WindowConfig& config, fw::NativeWindowHost& host) {
  if (window_error) return *window_error;
  auto window = std::make_unique<FakeWindow>(config, host);
  window->loop = &loop;
  // A second window with the same label replaces the first in this lookup.
  windows_[config.label] = window.get();
  created.push_back(config.label);
  // The host learns the window's first page at creation, before any show.
  host.on_page_committed(window->current_url);
  return std::unique_ptr<fw::NativeWindow>(std::move(window));
}

fw::Result<std::optional<fw::Monitor>> FakePlatform::primary_monitor() {
  if (monitor_error) return *monitor_error;
  // A missing primary or an index past the list yields no monitor rather than an error; primary 1
  // with one monitor gives nullopt.
  if (!primary || *primary >= monitors.size()) return std::optional<fw::Monitor>();
  return std::optional<fw::Monitor>(monitors[*primary]);
}

namespace {
class FakeSingleInstance final : public fw::SingleInstanceBackend {
 public:
  explicit FakeSingleInstance(FakePlatform& platform)
      : platform_(platform), start_(platform.instances.open_start()) {}
  fw::Result<bool> acquire_or_forward(const std::string& identifier,
                                      const std::vector<std::string>& args, const std::string& cwd,
                                      SecondStart on_second_start) override {
    // The identifier is stored before the error check, so a failing start still shows which
    // identifier it asked for.
    platform_.single_instance_id = identifier;
    if (platform_.single_instance_error) return *platform_.single_instance_error;
    if (platform_.running_elsewhere) {
      // A row for another running process is planted first, so the acquire below forwards to it;
      // its delivery stores the command line in handed_over.
      platform_.instances.hold(identifier, [&platform = platform_](auto args, auto cwd) {
        platform.handed_over.emplace(std::move(args), std::move(cwd));
      });
    }
    auto running = start_->acquire_or_forward(identifier, args, cwd, on_second_start);
    // The callback is kept only when this start became the running instance; an error or a forward
    // counts as false.
    if (running.value_or(false)) platform_.second_start = std::move(on_second_start);
    return running;
  }

 private:
  FakePlatform& platform_;
  std::unique_ptr<fw::SingleInstanceBackend> start_;
};
}  // namespace

fw::Result<std::unique_ptr<fw::SingleInstanceBackend>> FakePlatform::create_single_instance() {
  facility_calls.push_back("single-instance");
  return std::unique_ptr<fw::SingleInstanceBackend>(std::make_unique<FakeSingleInstance>(*this));
}

namespace {
class FakeAutostart final : public fw::AutostartBackend {
 public:
  explicit FakeAutostart(FakePlatform& platform) : platform_(platform) {}
  fw::Result<void> enable() override { return set(true); }
  fw::Result<void> disable() override { return set(false); }
  // Reading the state ignores autostart_error, which only makes enable and disable fail.
  fw::Result<bool> is_enabled() override { return platform_.autostart_enabled; }

 private:
  fw::Result<void> set(bool on) {
    if (platform_.autostart_error) return *platform_.autostart_error;
    platform_.autostart_enabled = on;
    return fw::ok();
  }
  FakePlatform& platform_;
};
}  // namespace

fw::Result<std::unique_ptr<fw::AutostartBackend>> FakePlatform::create_autostart(
    const std::vector<std::string>& launch_args) {
  facility_calls.push_back("autostart");
  // The launch arguments are stored even when the facility then reports itself unavailable.
  autostart_args = launch_args;
  if (!autostart_available) return fw::unavailable("start at sign-in");
  return std::unique_ptr<fw::AutostartBackend>(std::make_unique<FakeAutostart>(*this));
}

fw::Result<std::unique_ptr<fw::DialogBackend>> FakePlatform::make_dialogs() {
  facility_calls.push_back("dialog");
  if (dialogs_error) return *dialogs_error;
  return std::unique_ptr<fw::DialogBackend>(std::make_unique<FakeDialogBackend>(dialogs));
}

fw::Result<std::unique_ptr<fw::NotificationBackend>> FakePlatform::create_notifications() {
  facility_calls.push_back("notification");
  if (notifications_error) return *notifications_error;
  return notifications.open_handle();
}

fw::Result<std::unique_ptr<fw::OpenerBackend>> FakePlatform::create_opener() {
  facility_calls.push_back("opener");
  return fw::unavailable("the opener");
}

fw::Result<std::unique_ptr<fw::ProcessControlBackend>> FakePlatform::create_process_control() {
  facility_calls.push_back("process");
  return fw::unavailable("process control");
}

fw::Result<std::unique_ptr<fw::InstallerLauncherBackend>>
FakePlatform::create_installer_launcher() {
  facility_calls.push_back("updater");
  // The installer launcher and the HTTP client share update_feed, so a test scripts downloads and
  // installs in one place.
  return std::unique_ptr<fw::InstallerLauncherBackend>(
      std::make_unique<FakeInstallerLauncher>(update_feed));
}

fw::Result<std::unique_ptr<fw::HttpClientBackend>> FakePlatform::create_http_client(
    const fw::HttpClientConfig& config) {
  return std::unique_ptr<fw::HttpClientBackend>(
      std::make_unique<FakeHttpClient>(update_feed, config));
}

fw::Result<std::unique_ptr<fw::TrayBackend>> FakePlatform::make_tray(const fw::TrayConfig& config,
                                                                     fw::TrayHost& host) {
  if (tray_error) return *tray_error;
  // The main icon and each extra size are checked before any tray exists; the first bad one's
  // error is returned.
  if (auto checked = FakeTray::check_icon(config.icon); !checked) return checked.error();
  for (const auto& icon : config.icon_sizes) {
    if (auto checked = FakeTray::check_icon(icon); !checked) return checked.error();
  }
  auto tray = std::make_unique<FakeTray>(config, host, loop);
  // A later tray with the same id replaces the earlier one in this lookup.
  trays_[config.id] = tray.get();
  return std::unique_ptr<fw::TrayBackend>(std::move(tray));
}

fw::Result<std::unique_ptr<fw::GlobalShortcutBackend>> FakePlatform::make_global_shortcuts() {
  if (shortcuts_error) return *shortcuts_error;
  return std::unique_ptr<fw::GlobalShortcutBackend>(
      std::make_unique<FakeGlobalShortcuts>(shortcuts));
}

FakeTray* FakePlatform::tray(const std::string& id) const {
  auto it = trays_.find(id);
  return it == trays_.end() ? nullptr : it->second;
}

FakeWindow* FakePlatform::window(const std::string& label) const {
  auto it = windows_.find(label);
  return it == windows_.end() ? nullptr : it->second;
}

fw::Monitor make_monitor(uint32_t work_width, uint32_t work_height, double scale,
                         fw::PhysicalPosition origin) {
  fw::Monitor m;
  m.name = "fake";
  // The bounds are 40 pixels taller than the work area, so a 1920 by 1040 work area gives 1920 by
  // 1080 bounds, both starting at origin.
  m.bounds = {origin, {work_width, work_height + 40}};
  m.work_area = {origin, {work_width, work_height}};
  m.scale_factor = scale;
  return m;
}

fw::Result<std::unique_ptr<fw::ClipboardBackend>> FakePlatform::make_clipboard() {
  if (clipboard_error) return *clipboard_error;
  return clipboard.open_handle();
}

fw::Result<std::unique_ptr<fw::KeySimulatorBackend>> FakePlatform::make_key_simulator() {
  if (key_simulator_error) return *key_simulator_error;
  return keys.open_session();
}

fw::Result<std::unique_ptr<fw::ForegroundWindowBackend>> FakePlatform::make_foreground_window() {
  if (foreground_error) return *foreground_error;
  return foreground.open_handle();
}

}  // namespace hm::fake
