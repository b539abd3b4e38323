#include "platform/gtk/gtk_platform.h"

#include <gtk/gtk.h>
#include <unistd.h>
#include <webkit2/webkit2.h>

#include <cstdlib>
#include <fstream>
#include <iterator>

#include "framework/file_replace.h"
#include "framework/local_asset_url.h"
#include "framework/pixel_scaling.h"
#include "platform/gtk/curl_http_client.h"
#include "platform/gtk/dbus_notifications.h"
#include "platform/gtk/gl_renderer_probe.h"
#include "platform/gtk/gobject_ref.h"
#include "platform/gtk/gtk_dialogs.h"
#include "platform/gtk/gtk_native_window.h"
#include "platform/gtk/gtk_system_clipboard.h"
#include "platform/gtk/sni_tray.h"
#include "platform/gtk/x11_foreground_window.h"
#include "platform/gtk/x11_global_shortcuts.h"
#include "platform/gtk/xdg_autostart.h"
#include "platform/gtk/xtest_key_simulator.h"
#include "platform/posix/native_thread.h"
#include "platform/posix/posix_installer_launcher.h"
#include "platform/posix/unix_socket_single_instance.h"

namespace hm::gtk {
namespace {

constexpr const char* kLocalScheme = "harrowmint";

fw::Error platform_error(std::string message) {
  return fw::Error::make(fw::errc::kPlatform, std::move(message));
}

fw::PhysicalRect physical_rect(const GdkRectangle& r, double scale) {
  return fw::PhysicalRect{
      {fw::to_physical(r.x, scale), fw::to_physical(r.y, scale)},
      {fw::to_physical_extent(r.width, scale), fw::to_physical_extent(r.height, scale)}};
}

fw::Monitor describe_monitor(GdkMonitor* monitor) {
  const double scale = gdk_monitor_get_scale_factor(monitor);
  GdkRectangle geometry{};
  GdkRectangle work_area{};
  gdk_monitor_get_geometry(monitor, &geometry);
  gdk_monitor_get_workarea(monitor, &work_area);
  const char* model = gdk_monitor_get_model(monitor);
  return fw::Monitor{model != nullptr ? model : "", physical_rect(geometry, scale),
                     physical_rect(work_area, scale), scale};
}

GdkPixbuf* new_pixbuf(const fw::RgbaImage& icon) {
  if (icon.width == 0 || icon.height == 0 ||
      icon.rgba.size() != static_cast<size_t>(icon.width) * icon.height * 4) {
    return nullptr;
  }
  GBytes* bytes = g_bytes_new(icon.rgba.data(), icon.rgba.size());
  GdkPixbuf* pixbuf =
      gdk_pixbuf_new_from_bytes(bytes, GDK_COLORSPACE_RGB, TRUE, 8, static_cast<int>(icon.width),
                                static_cast<int>(icon.height), static_cast<int>(icon.width * 4));
  g_bytes_unref(bytes);
  return pixbuf;
}

// Every size goes to the window manager, which picks the one nearest to what it draws: a title
// bar wants 16 or 24 px, a task switcher 48 or more.
void set_default_icons(const fw::AppContext& context) {
  GList* list = nullptr;
  for (const auto& icon : context.window_icons) {
    if (GdkPixbuf* pixbuf = new_pixbuf(icon)) list = g_list_append(list, pixbuf);
  }
  if (list == nullptr && context.default_window_icon) {
    if (GdkPixbuf* pixbuf = new_pixbuf(*context.default_window_icon)) {
      list = g_list_append(list, pixbuf);
    }
  }
  if (list == nullptr) return;
  gtk_window_set_default_icon_list(list);
  g_list_free_full(list, g_object_unref);
}

// Completes a local-scheme request with `status` and `body`.
void finish_request(WebKitURISchemeRequest* request, guint status, const char* reason, GBytes* body,
                    const char* content_type) {
  auto stream = GObjectRef<GInputStream>::adopt(g_memory_input_stream_new_from_bytes(body));
  auto response = GObjectRef<WebKitURISchemeResponse>::adopt(
      webkit_uri_scheme_response_new(stream.get(), static_cast<gint64>(g_bytes_get_size(body))));
  webkit_uri_scheme_response_set_status(response.get(), status, reason);
  webkit_uri_scheme_response_set_content_type(response.get(), content_type);
  webkit_uri_scheme_request_finish_with_response(request, response.get());
}

}  // namespace

GtkPlatform::GtkPlatform() = default;
GtkPlatform::~GtkPlatform() {
  if (process_host_view_ != nullptr) {
    g_object_remove_weak_pointer(G_OBJECT(process_host_view_),
                                 reinterpret_cast<gpointer*>(&process_host_view_));
  }
}

int64_t GtkPlatform::process_id() const {
  return static_cast<int64_t>(::getpid());
}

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
  return posix::start_native_thread(std::move(name), stack_bytes, std::move(body));
}

std::filesystem::path GtkPlatform::config_home() {
  if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg == '/') return xdg;
  const char* home = std::getenv("HOME");
  return std::filesystem::path(home && *home ? home : g_get_home_dir()) / ".config";
}

fw::Result<void> GtkPlatform::init(const fw::AppContext& context) {
  context_ = &context;
  // The shortcut, the foreground window and the key simulation are X11's: under a Wayland session
  // the program runs through XWayland rather than failing at the shortcut.
  gdk_set_allowed_backends("x11");
  if (!gtk_init_check(nullptr, nullptr)) {
    return fw::Error::make(fw::errc::kPlatform,
                           "cannot open the display (is DISPLAY set to a running X server?)");
  }
  set_default_icons(context);
  // Before the engine touches GL: the probe's EGL display is gone again when the engine makes its
  // own.
  rendering_ = web_rendering_for(probe_gl_renderer());

  // The embedded assets, under a scheme of their own. Local: pages of other schemes can neither
  // load nor open it. Secure: its pages are secure contexts, as https pages are.
  // Page storage, cookies and caches of the program's own, below the application's folders, so
  // that they do not depend on the executable's name.
  const std::string data_dir =
      (std::filesystem::path(g_get_user_data_dir()) / context.config.identifier / "webkit")
          .string();
  const std::string cache_dir =
      (std::filesystem::path(g_get_user_cache_dir()) / context.config.identifier / "webkit")
          .string();
  WebKitWebsiteDataManager* data = webkit_website_data_manager_new(
      "base-data-directory", data_dir.c_str(), "base-cache-directory", cache_dir.c_str(), nullptr);
  web_context_ = webkit_web_context_new_with_website_data_manager(data);
  g_object_unref(data);  // the context keeps its own reference
  webkit_web_context_register_uri_scheme(web_context_, kLocalScheme, &GtkPlatform::serve_asset,
                                         this, nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(web_context_);
  webkit_security_manager_register_uri_scheme_as_local(security, kLocalScheme);
  webkit_security_manager_register_uri_scheme_as_secure(security, kLocalScheme);
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, kLocalScheme);
  return fw::ok();
}

void GtkPlatform::serve_asset(WebKitURISchemeRequest* request, void* self) {
  auto* platform = static_cast<GtkPlatform*>(self);
  const char* uri = webkit_uri_scheme_request_get_uri(request);
  std::optional<fw::Asset> asset;
  // Only an exact key of the table is served; nothing here reads the file system.
  if (auto key = fw::local_asset_key(uri != nullptr ? uri : "", platform->local_origin());
      key && platform->context_ != nullptr && platform->context_->assets) {
    asset = platform->context_->assets->get(*key);
  }
  if (!asset) {
    GBytes* empty = g_bytes_new(nullptr, 0);
    finish_request(request, 404, "Not Found", empty, "text/plain");
    g_bytes_unref(empty);
    return;
  }
  GBytes* body = g_bytes_new(asset->bytes.data(), asset->bytes.size());
  finish_request(request, 200, "OK", body, asset->content_type.c_str());
  g_bytes_unref(body);
}

fw::Result<std::unique_ptr<fw::NativeWindow>> GtkPlatform::create_window(
    const fw::WindowConfig& config, fw::NativeWindowHost& host) {
  if (context_ == nullptr || web_context_ == nullptr) {
    return platform_error("windows cannot be created before the platform is initialised");
  }
  WebViewSetup setup;
  setup.context = web_context_;
  setup.page_scripts = context_->page_api_scripts;
  setup.local_origin = local_origin();
  setup.loop = &loop_;
  setup.rendering = rendering_;
  // One web process for all windows: each further view would cost a process of its own.
  setup.related_view = process_host_view_;
  auto window = GtkNativeWindow::create(config, host, setup);
  if (!window) return window.error();
  if (process_host_view_ == nullptr) {
    process_host_view_ = window.value()->view();
    g_object_add_weak_pointer(G_OBJECT(process_host_view_),
                              reinterpret_cast<gpointer*>(&process_host_view_));
  }
  return std::unique_ptr<fw::NativeWindow>(std::move(window).value());
}

fw::Result<std::unique_ptr<fw::NotificationBackend>> GtkPlatform::create_notifications() {
  const std::string app_name = context_ != nullptr ? context_->config.product_name : "";
  // Servers draw it at 32 to 64 px, twice that on a high-density screen.
  constexpr uint32_t kNotificationIconSide = 128;
  std::optional<fw::RgbaImage> icon;
  if (context_ != nullptr) {
    if (const auto* image = fw::icon_for_size(context_->window_icons, kNotificationIconSide)) {
      icon = *image;
    }
  }
  auto made = DbusNotifications::create(app_name, std::move(icon));
  if (!made) return made.error();
  return std::unique_ptr<fw::NotificationBackend>(std::move(made).value());
}

fw::Result<std::vector<fw::Monitor>> GtkPlatform::available_monitors() {
  GdkDisplay* display = gdk_display_get_default();
  if (display == nullptr) return platform_error("no display is open");
  std::vector<fw::Monitor> monitors;
  const int count = gdk_display_get_n_monitors(display);
  for (int i = 0; i < count; ++i) {
    if (GdkMonitor* monitor = gdk_display_get_monitor(display, i)) {
      monitors.push_back(describe_monitor(monitor));
    }
  }
  return monitors;
}

fw::Result<std::optional<fw::Monitor>> GtkPlatform::primary_monitor() {
  GdkDisplay* display = gdk_display_get_default();
  if (display == nullptr) return platform_error("no display is open");
  GdkMonitor* monitor = gdk_display_get_primary_monitor(display);
  if (monitor == nullptr) return std::optional<fw::Monitor>();
  return std::optional<fw::Monitor>(describe_monitor(monitor));
}

fw::Result<fw::PhysicalPosition> GtkPlatform::cursor_position() {
  GdkDisplay* display = gdk_display_get_default();
  GdkSeat* seat = display != nullptr ? gdk_display_get_default_seat(display) : nullptr;
  GdkDevice* pointer = seat != nullptr ? gdk_seat_get_pointer(seat) : nullptr;
  if (pointer == nullptr) return fw::unavailable("the pointer");
  int x = 0;
  int y = 0;
  gdk_device_get_position(pointer, nullptr, &x, &y);
  GdkMonitor* monitor = gdk_display_get_monitor_at_point(display, x, y);
  const double scale = monitor != nullptr ? gdk_monitor_get_scale_factor(monitor) : 1.0;
  return fw::PhysicalPosition{fw::to_physical(x, scale), fw::to_physical(y, scale)};
}

fw::Result<std::unique_ptr<fw::TrayBackend>> GtkPlatform::make_tray(const fw::TrayConfig& config,
                                                                    fw::TrayHost& host) {
  auto tray = SniTray::create(config, host);
  if (!tray) return tray.error();
  return std::unique_ptr<fw::TrayBackend>(std::move(tray).value());
}

fw::Result<std::unique_ptr<fw::GlobalShortcutBackend>> GtkPlatform::make_global_shortcuts() {
  auto shortcuts = X11GlobalShortcuts::create();
  if (!shortcuts) return shortcuts.error();
  return std::unique_ptr<fw::GlobalShortcutBackend>(std::move(shortcuts).value());
}

fw::Result<std::unique_ptr<fw::ClipboardBackend>> GtkPlatform::make_clipboard() {
  auto clipboard = GtkSystemClipboard::create();
  if (!clipboard) return clipboard.error();
  return std::unique_ptr<fw::ClipboardBackend>(std::move(clipboard).value());
}

fw::Result<std::unique_ptr<fw::KeySimulatorBackend>> GtkPlatform::make_key_simulator() {
  auto simulator = XTestKeySimulator::create();
  if (!simulator) return simulator.error();
  return std::unique_ptr<fw::KeySimulatorBackend>(std::move(simulator).value());
}

fw::Result<std::unique_ptr<fw::ForegroundWindowBackend>> GtkPlatform::make_foreground_window() {
  auto foreground = X11ForegroundWindow::create();
  if (!foreground) return foreground.error();
  return std::unique_ptr<fw::ForegroundWindowBackend>(std::move(foreground).value());
}

fw::Result<std::unique_ptr<fw::AutostartBackend>> GtkPlatform::create_autostart(
    const std::vector<std::string>& launch_args) {
  // The entry must name this executable by its absolute path, whatever the current directory.
  std::error_code ec;
  const auto executable = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec || context_ == nullptr) return fw::unavailable("start at sign-in");
  std::vector<std::string> argv{executable.string()};
  argv.insert(argv.end(), launch_args.begin(), launch_args.end());
  const auto& config = context_->config;
  auto entry = config_home() / "autostart" / (config.identifier + ".desktop");
  // A run killed while it wrote the entry left its temporary file in the shared folder.
  fw::remove_stale_temporary_files(entry);
  // The entry names its icon by an absolute path: a file of the program's own that any desktop
  // reads as it is, with no icon theme to install into or to refresh. The largest size, so
  // desktops only ever scale it down.
  constexpr uint32_t kEntryIconSide = 256;
  std::optional<XdgAutostart::Icon> icon;
  if (const auto* image = fw::icon_for_size(context_->window_icons, kEntryIconSide)) {
    icon = XdgAutostart::Icon{std::filesystem::path(g_get_user_data_dir()) / config.identifier /
                                  (config.identifier + ".png"),
                              *image};
    fw::remove_stale_temporary_files(icon->file);
  }
  return std::unique_ptr<fw::AutostartBackend>(std::make_unique<XdgAutostart>(
      std::move(entry), config.product_name, std::move(argv), std::move(icon)));
}

fw::Result<std::unique_ptr<fw::SingleInstanceBackend>> GtkPlatform::create_single_instance() {
  // The session's private runtime folder; without one, the user's cache folder.
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  std::filesystem::path base = runtime != nullptr && *runtime == '/'
                                   ? std::filesystem::path(runtime)
                                   : std::filesystem::path(g_get_user_cache_dir());
  return std::unique_ptr<fw::SingleInstanceBackend>(
      std::make_unique<posix::UnixSocketSingleInstance>(std::move(base), clock_));
}

fw::Result<std::unique_ptr<fw::DialogBackend>> GtkPlatform::make_dialogs() {
  return std::unique_ptr<fw::DialogBackend>(std::make_unique<GtkDialogs>());
}

fw::Result<std::unique_ptr<fw::HttpClientBackend>> GtkPlatform::create_http_client(
    const fw::HttpClientConfig& config) {
  return std::unique_ptr<fw::HttpClientBackend>(std::make_unique<CurlHttpClient>(config));
}

fw::Result<std::unique_ptr<fw::InstallerLauncherBackend>> GtkPlatform::create_installer_launcher() {
  return std::unique_ptr<fw::InstallerLauncherBackend>(
      std::make_unique<posix::PosixInstallerLauncher>());
}

}  // namespace hm::gtk

namespace hm::fw {

std::unique_ptr<Platform> create_default_platform() {
  return std::make_unique<gtk::GtkPlatform>();
}

}  // namespace hm::fw
