#include "platform/gtk/gtk_platform.h"

#include <gtk/gtk.h>

#include <cstdlib>
#include <fstream>
#include <iterator>

#include "platform/gtk/native_thread.h"
#include "platform/gtk/sni_tray.h"
#include "platform/gtk/x11_global_shortcuts.h"

namespace hm::gtk {

GtkPlatform::GtkPlatform() = default;
GtkPlatform::~GtkPlatform() = default;

std::vector<std::string> GtkPlatform::command_line() {
  // The kernel's copy: arguments separated by NUL bytes, exactly as the program was started.
  std::ifstream in("/proc/self/cmdline", std::ios::binary);
  std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<std::string> args;
  size_t start = 0;
  while (start < all.size()) {
    const auto end = all.find('\0', start);
    args.push_back(all.substr(start, end == std::string::npos ? std::string::npos : end - start));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return args;
}

fw::Result<std::unique_ptr<fw::JoinableThread>> GtkPlatform::start_thread(
    std::string name, size_t stack_bytes, std::function<void()> body) {
  return start_native_thread(std::move(name), stack_bytes, std::move(body));
}

std::filesystem::path GtkPlatform::config_home() {
  if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg == '/') return xdg;
  const char* home = std::getenv("HOME");
  return std::filesystem::path(home && *home ? home : g_get_home_dir()) / ".config";
}

fw::Result<void> GtkPlatform::init(const fw::AppContext& context) {
  context_ = &context;
  if (!gtk_init_check(nullptr, nullptr)) {
    return fw::Error::make(fw::errc::kPlatform,
                           "cannot open the display (is DISPLAY set to a running X server?)");
  }
  return fw::ok();
}

fw::Result<std::unique_ptr<fw::NativeWindow>> GtkPlatform::create_window(
    const fw::WindowConfig& /*config*/, fw::NativeWindowHost& /*host*/) {
  return fw::unavailable("windows with web views");
}

fw::Result<std::vector<fw::Monitor>> GtkPlatform::available_monitors() {
  return fw::unavailable("the monitor list");
}

fw::Result<std::optional<fw::Monitor>> GtkPlatform::primary_monitor() {
  return fw::unavailable("the primary monitor");
}

fw::Result<fw::PhysicalPosition> GtkPlatform::cursor_position() {
  return fw::unavailable("the cursor position");
}

fw::Result<std::unique_ptr<fw::TrayBackend>> GtkPlatform::create_tray(
    const fw::TrayConfig& config, fw::TrayHost& host) {
  auto tray = SniTray::create(config, host, loop_);
  if (!tray) return tray.error();
  return std::unique_ptr<fw::TrayBackend>(std::move(tray).value());
}

fw::Result<std::unique_ptr<fw::GlobalShortcutBackend>> GtkPlatform::create_global_shortcuts() {
  auto shortcuts = X11GlobalShortcuts::create(loop_);
  if (!shortcuts) return shortcuts.error();
  return std::unique_ptr<fw::GlobalShortcutBackend>(std::move(shortcuts).value());
}

}  // namespace hm::gtk

namespace hm::fw {

std::unique_ptr<Platform> create_default_platform() {
  return std::make_unique<gtk::GtkPlatform>();
}

}  // namespace hm::fw
