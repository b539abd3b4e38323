#include "platform/gtk/gtk_native_window.h"

#include <gdk/gdkx.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <iostream>
#include <string>

#include "framework/local_asset_url.h"
#include "framework/page_bridge.h"
#include "framework/pixel_scaling.h"
#include "platform/gtk/script_reply.h"

namespace hm::gtk {
namespace {

// The bridge's own script world and its message channel; pages run in the default world and
// cannot see either.
constexpr const char* kBridgeWorld = "harrowmint-bridge";
constexpr const char* kBridgeHandler = "harrowmintBridge";
constexpr const char* kBridgeSignal = "script-message-with-reply-received::harrowmintBridge";

// Runs in the bridge world of the top-level document only. The page-side API and the bridge
// share the DOM, not their globals: calls arrive as DOM events, and the stamp comes from this
// world's own `location`, which page scripts cannot replace. The page's text is posted as one
// string, so the native side receives flat text and bounds it before parsing; an oversize call
// is refused here and never crosses. A reply made here repeats only an id the native side would.
// Called with the message size bound and the id bound, in bytes of UTF-8.
constexpr const char* kBridgeScript = R"JS(((maxBytes, maxIdBytes) => {
  const handlers = window.webkit && window.webkit.messageHandlers;
  const channel = handlers && handlers.harrowmintBridge;
  if (!channel) return;
  const { parse, stringify } = JSON;
  const encoder = new TextEncoder();
  // A UTF-16 unit takes one to three bytes of UTF-8.
  const fits = (text, limit) => text.length * 3 <= limit ||
    (text.length <= limit && encoder.encode(text).length <= limit);
  const respond = (text) =>
    document.dispatchEvent(new CustomEvent('harrowmint:ipc-response', { detail: text }));
  const idOf = (text) => {
    let id = null;
    try { const m = parse(text); id = m !== null && typeof m === 'object' ? m.id : null; }
    catch (_) { return null; }
    if (typeof id === 'number' && Number.isFinite(id)) return id;
    return typeof id === 'string' && fits(id, maxIdBytes) ? id : null;
  };
  document.addEventListener('harrowmint:ipc-request', (e) => {
    const request = typeof e.detail === 'string' ? e.detail : null;
    const fail = (error) => respond(stringify({ id: idOf(request), ok: false, error }));
    let answer;
    try {
      const message = stringify({ href: location.href, request });
      if (!fits(message, maxBytes)) {
        fail('the page call is too large');
        return;
      }
      answer = channel.postMessage(message);
    } catch (err) {
      fail(String(err));
      return;
    }
    Promise.resolve(answer).then(
      (reply) => (typeof reply === 'string' ? respond(reply) : fail('the shell gave no answer')),
      (err) => fail(String(err && err.message ? err.message : err)));
  });
}))JS";

std::string bridge_script() {
  return std::string(kBridgeScript) + "(" + std::to_string(fw::kMaxBridgeMessageBytes) + ", " +
         std::to_string(fw::kMaxCallIdBytes) + ");";
}

// Page-zoom levels that the keys and the wheel step through.
constexpr std::array<double, 15> kZoomSteps = {0.3, 0.5,  0.67, 0.8, 0.9, 1.0, 1.1, 1.25,
                                               1.5, 1.75, 2.0,  2.5, 3.0, 4.0, 5.0};

fw::WindowEvent window_event(fw::WindowEvent::Kind kind) {
  fw::WindowEvent event;
  event.kind = kind;
  return event;
}

fw::Error window_gone() {
  return fw::Error::make(fw::errc::kWindowGone, "the window has been destroyed");
}

fw::Error platform_error(std::string message) {
  return fw::Error::make(fw::errc::kPlatform, std::move(message));
}

// Logical pixels as GTK takes them: whole numbers, at least 1.
int gtk_extent(double logical) {
  return std::max(1, fw::saturating_round(logical));
}

void add_script(WebKitUserContentManager* manager, const std::string& source, const char* world) {
  WebKitUserScript* script =
      world == nullptr
          ? webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                   WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr)
          : webkit_user_script_new_for_world(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, world,
                                             nullptr, nullptr);
  webkit_user_content_manager_add_script(manager, script);
  webkit_user_script_unref(script);
}

void on_external_launched(GObject* /*source*/, GAsyncResult* result, gpointer data) {
  gchar* uri = static_cast<gchar*>(data);
  GError* error = nullptr;
  if (!g_app_info_launch_default_for_uri_finish(result, &error)) {
    std::cerr << "[opener] cannot hand " << uri
              << " to the system: " << (error ? error->message : "unknown error") << std::endl;
    g_clear_error(&error);
  }
  g_free(uri);
}

}  // namespace

GtkNativeWindow::GtkNativeWindow(const fw::WindowConfig& config, fw::NativeWindowHost& host,
                                 const WebViewSetup& setup)
    : host_(host),
      loop_(*setup.loop),
      zoom_hotkeys_(config.zoom_hotkeys_enabled),
      resizable_(config.resizable) {}

fw::Result<std::unique_ptr<GtkNativeWindow>> GtkNativeWindow::create(const fw::WindowConfig& config,
                                                                     fw::NativeWindowHost& host,
                                                                     const WebViewSetup& setup) {
  if (setup.context == nullptr || setup.loop == nullptr) {
    return platform_error("web views are not set up (the platform was not initialised)");
  }
  std::unique_ptr<GtkNativeWindow> window(new GtkNativeWindow(config, host, setup));
  window->content_ = GObjectRef<WebKitUserContentManager>::adopt(webkit_user_content_manager_new());
  WebKitUserContentManager* content = window->content_.get();
  // Connected before registering, so no message can slip past the handler.
  g_signal_connect(content, kBridgeSignal, G_CALLBACK(on_script_message), window.get());
  if (!webkit_user_content_manager_register_script_message_handler_with_reply(
          content, kBridgeHandler, kBridgeWorld)) {
    return platform_error("cannot register the page bridge of window \"" + config.label + "\"");
  }
  add_script(content, bridge_script(), kBridgeWorld);
  for (std::string_view script : setup.page_scripts)
    add_script(content, std::string(script), nullptr);
  window->build(config, setup);
  return window;
}

void GtkNativeWindow::build(const fw::WindowConfig& config, const WebViewSetup& setup) {
  // Every view keeps its own content manager, so the bridge still knows which window a call
  // came from when views share a web process.
  view_ = GObjectRef<GtkWidget>::retain(GTK_WIDGET(
      g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", setup.context, "user-content-manager",
                   content_.get(), "related-view", setup.related_view, nullptr)));
  if (setup.rendering == WebRendering::kNoCompositing) {
    webkit_settings_set_hardware_acceleration_policy(
        webkit_web_view_get_settings(WEBKIT_WEB_VIEW(view_.get())),
        WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  }
  window_ = GObjectRef<GtkWidget>::retain(gtk_window_new(GTK_WINDOW_TOPLEVEL));
  GtkWindow* win = window();

  gtk_window_set_title(win, config.title.c_str());
  const int width = gtk_extent(config.inner_size.width);
  const int height = gtk_extent(config.inner_size.height);
  gtk_window_set_default_size(win, width, height);
  gtk_window_set_resizable(win, config.resizable ? TRUE : FALSE);
  // A window that cannot be resized takes the size its content asks for.
  if (!config.resizable) gtk_widget_set_size_request(view_.get(), width, height);
  if (config.min_inner_size) {
    GdkGeometry hints{};
    hints.min_width = gtk_extent(config.min_inner_size->width);
    hints.min_height = gtk_extent(config.min_inner_size->height);
    gtk_window_set_geometry_hints(win, nullptr, &hints, GDK_HINT_MIN_SIZE);
  }
  gtk_window_set_decorated(win, config.decorations ? TRUE : FALSE);
  gtk_window_set_skip_taskbar_hint(win, config.skip_taskbar ? TRUE : FALSE);
  gtk_window_set_skip_pager_hint(win, config.skip_taskbar ? TRUE : FALSE);
  gtk_window_set_keep_above(win, config.always_on_top ? TRUE : FALSE);
  gtk_window_set_focus_on_map(win, config.focus ? TRUE : FALSE);
  if (config.center) gtk_window_set_position(win, GTK_WIN_POS_CENTER);
  if (config.position) {
    const double s = scale();
    gtk_window_move(win, fw::to_logical(config.position->x, s),
                    fw::to_logical(config.position->y, s));
  }
  gtk_container_add(GTK_CONTAINER(win), view_.get());
  gtk_widget_show(view_.get());
  connect_signals();

  const std::string address = config.url.kind == fw::WebviewUrl::Kind::kApp
                                  ? fw::local_asset_url(setup.local_origin, config.url.value)
                                  : config.url.value;
  webkit_web_view_load_uri(view(), address.c_str());
  if (config.visible) gtk_widget_show(window_.get());
}

GtkNativeWindow::~GtkNativeWindow() {
  if (content_) g_signal_handlers_disconnect_by_data(content_.get(), this);
  if (!destroyed_ && window_) {
    disconnect_signals();
    gtk_widget_destroy(window_.get());
  }
}

void GtkNativeWindow::connect_signals() {
  GtkWidget* win = window_.get();
  g_signal_connect(win, "delete-event", G_CALLBACK(on_delete), this);
  g_signal_connect(win, "destroy", G_CALLBACK(on_destroy), this);
  g_signal_connect(win, "focus-in-event", G_CALLBACK(on_focus_in), this);
  g_signal_connect(win, "focus-out-event", G_CALLBACK(on_focus_out), this);
  g_signal_connect(win, "configure-event", G_CALLBACK(on_configure), this);
  g_signal_connect(win, "window-state-event", G_CALLBACK(on_window_state), this);
  g_signal_connect(win, "notify::scale-factor", G_CALLBACK(on_scale_factor), this);
  if (zoom_hotkeys_) g_signal_connect(win, "key-press-event", G_CALLBACK(on_key_press), this);

  GtkWidget* web = view_.get();
  g_signal_connect(web, "button-press-event", G_CALLBACK(on_button_press), this);
  g_signal_connect(web, "button-release-event", G_CALLBACK(on_button_release), this);
  g_signal_connect(web, "scroll-event", G_CALLBACK(on_scroll), this);
  g_signal_connect(web, "load-changed", G_CALLBACK(on_load_changed), this);
  g_signal_connect(web, "load-failed", G_CALLBACK(on_load_failed), this);
  g_signal_connect(web, "decide-policy", G_CALLBACK(on_decide_policy), this);
  g_signal_connect(web, "create", G_CALLBACK(on_create), this);
  g_signal_connect(web, "web-process-terminated", G_CALLBACK(on_web_process_terminated), this);
}

void GtkNativeWindow::disconnect_signals() {
  g_signal_handlers_disconnect_by_data(window_.get(), this);
  g_signal_handlers_disconnect_by_data(view_.get(), this);
  g_signal_handlers_disconnect_by_data(content_.get(), this);
}

double GtkNativeWindow::scale() const {
  return static_cast<double>(gtk_widget_get_scale_factor(window_.get()));
}

fw::PhysicalPosition GtkNativeWindow::current_outer_position() const {
  int x = 0;
  int y = 0;
  gtk_window_get_position(window(), &x, &y);  // the frame's corner, as gtk_window_move takes it
  const double s = scale();
  return fw::PhysicalPosition{fw::to_physical(x, s), fw::to_physical(y, s)};
}

fw::PhysicalSize GtkNativeWindow::current_inner_size() const {
  int width = 0;
  int height = 0;
  gtk_window_get_size(window(), &width, &height);
  const double s = scale();
  return fw::PhysicalSize{fw::to_physical_extent(width, s), fw::to_physical_extent(height, s)};
}

void GtkNativeWindow::apply_inner_size(int width, int height) {
  if (!resizable_) gtk_widget_set_size_request(view_.get(), width, height);
  gtk_window_resize(window(), width, height);
}

// ---- operations ----

fw::Result<void> GtkNativeWindow::show() {
  if (destroyed_) return window_gone();
  gtk_widget_show(window_.get());
  return fw::ok();
}

fw::Result<void> GtkNativeWindow::hide() {
  if (destroyed_) return window_gone();
  gtk_widget_hide(window_.get());
  return fw::ok();
}

fw::Result<void> GtkNativeWindow::set_focus() {
  if (destroyed_) return window_gone();
  gtk_widget_realize(window_.get());
  guint32 time = GDK_CURRENT_TIME;
  GdkWindow* gdk_window = gtk_widget_get_window(window_.get());
  // Window managers refuse activation without a real timestamp as focus stealing.
  if (gdk_window != nullptr && GDK_IS_X11_WINDOW(gdk_window)) {
    time = gdk_x11_get_server_time(gdk_window);
  }
  gtk_window_present_with_time(window(), time);
  return fw::ok();
}

fw::Result<void> GtkNativeWindow::unminimize() {
  if (destroyed_) return window_gone();
  gtk_window_deiconify(window());
  return fw::ok();
}

fw::Result<void> GtkNativeWindow::center() {
  if (destroyed_) return window_gone();
  GdkDisplay* display = gtk_widget_get_display(window_.get());
  GdkWindow* gdk_window = gtk_widget_get_window(window_.get());
  GdkMonitor* monitor = gdk_window != nullptr
                            ? gdk_display_get_monitor_at_window(display, gdk_window)
                            : gdk_display_get_primary_monitor(display);
  if (monitor == nullptr) monitor = gdk_display_get_monitor(display, 0);
  if (monitor == nullptr) return platform_error("no monitor to centre the window on");
  GdkRectangle area{};
  gdk_monitor_get_workarea(monitor, &area);
  int width = 0;
  int height = 0;
  if (gdk_window != nullptr && gtk_widget_get_mapped(window_.get())) {
    GdkRectangle frame{};
    gdk_window_get_frame_extents(gdk_window, &frame);
    width = frame.width;
    height = frame.height;
  } else {
    gtk_window_get_size(window(), &width, &height);
  }
  gtk_window_move(window(), area.x + (area.width - width) / 2, area.y + (area.height - height) / 2);
  return fw::ok();
}

fw::Result<bool> GtkNativeWindow::is_visible() {
  if (destroyed_) return window_gone();
  return gtk_widget_get_visible(window_.get()) != FALSE;
}

fw::Result<bool> GtkNativeWindow::is_minimized() {
  if (destroyed_) return window_gone();
  return (state_ & GDK_WINDOW_STATE_ICONIFIED) != 0;
}

fw::Result<bool> GtkNativeWindow::is_maximized() {
  if (destroyed_) return window_gone();
  return (state_ & GDK_WINDOW_STATE_MAXIMIZED) != 0;
}

fw::Result<bool> GtkNativeWindow::is_fullscreen() {
  if (destroyed_) return window_gone();
  return (state_ & GDK_WINDOW_STATE_FULLSCREEN) != 0;
}

fw::Result<bool> GtkNativeWindow::is_decorated() {
  if (destroyed_) return window_gone();
  return gtk_window_get_decorated(window()) != FALSE;
}

fw::Result<void> GtkNativeWindow::set_maximized(bool maximized) {
  if (destroyed_) return window_gone();
  if (maximized) {
    gtk_window_maximize(window());
  } else {
    gtk_window_unmaximize(window());
  }
  return fw::ok();
}

fw::Result<void> GtkNativeWindow::set_fullscreen(bool fullscreen) {
  if (destroyed_) return window_gone();
  if (fullscreen) {
    gtk_window_fullscreen(window());
  } else {
    gtk_window_unfullscreen(window());
  }
  return fw::ok();
}

fw::Result<void> GtkNativeWindow::set_decorations(bool decorations) {
  if (destroyed_) return window_gone();
  gtk_window_set_decorated(window(), decorations ? TRUE : FALSE);
  return fw::ok();
}

fw::Result<fw::PhysicalPosition> GtkNativeWindow::outer_position() {
  if (destroyed_) return window_gone();
  return current_outer_position();
}

fw::Result<void> GtkNativeWindow::set_outer_position(fw::PhysicalPosition position) {
  if (destroyed_) return window_gone();
  const double s = scale();
  gtk_window_move(window(), fw::to_logical(position.x, s), fw::to_logical(position.y, s));
  return fw::ok();
}

fw::Result<fw::PhysicalSize> GtkNativeWindow::inner_size() {
  if (destroyed_) return window_gone();
  return current_inner_size();
}

fw::Result<void> GtkNativeWindow::set_inner_size(fw::PhysicalSize size) {
  if (destroyed_) return window_gone();
  if (size.width == 0 || size.height == 0) {
    return fw::Error::make(fw::errc::kInvalidArgument, "a window size must not be empty");
  }
  const double s = scale();
  apply_inner_size(gtk_extent(static_cast<double>(size.width) / s),
                   gtk_extent(static_cast<double>(size.height) / s));
  return fw::ok();
}

fw::Result<fw::PhysicalSize> GtkNativeWindow::outer_size() {
  if (destroyed_) return window_gone();
  GdkWindow* gdk_window = gtk_widget_get_window(window_.get());
  if (gdk_window == nullptr || !gtk_widget_get_mapped(window_.get())) return current_inner_size();
  GdkRectangle frame{};
  gdk_window_get_frame_extents(gdk_window, &frame);
  const double s = scale();
  return fw::PhysicalSize{fw::to_physical_extent(frame.width, s),
                          fw::to_physical_extent(frame.height, s)};
}

fw::Result<double> GtkNativeWindow::scale_factor() {
  if (destroyed_) return window_gone();
  return scale();
}

fw::Result<void> GtkNativeWindow::start_dragging() {
  if (destroyed_) return window_gone();
  if (!button_down_) {
    return platform_error(
        "no mouse button is held down on the window, so there is nothing to drag");
  }
  if (!gtk_widget_get_mapped(window_.get())) return platform_error("the window is not shown");
  button_down_ = false;  // the window manager takes the pointer from here
  gtk_window_begin_move_drag(window(), static_cast<gint>(press_.button),
                             fw::saturating_round(press_.x_root),
                             fw::saturating_round(press_.y_root), press_.time);
  return fw::ok();
}

fw::Result<void> GtkNativeWindow::navigate(const std::string& url) {
  if (destroyed_) return window_gone();
  if (url.empty()) return fw::Error::make(fw::errc::kInvalidArgument, "an empty address");
  webkit_web_view_load_uri(view(), url.c_str());
  return fw::ok();
}

fw::Result<std::string> GtkNativeWindow::url() {
  if (destroyed_) return window_gone();
  const gchar* uri = webkit_web_view_get_uri(view());
  return std::string(uri != nullptr ? uri : "");
}

fw::Result<void> GtkNativeWindow::set_zoom(double factor) {
  if (destroyed_) return window_gone();
  if (!std::isfinite(factor) || factor <= 0) {
    return fw::Error::make(fw::errc::kInvalidArgument, "a zoom factor must be greater than 0");
  }
  webkit_web_view_set_zoom_level(view(), factor);
  return fw::ok();
}

fw::Result<double> GtkNativeWindow::zoom() {
  if (destroyed_) return window_gone();
  return webkit_web_view_get_zoom_level(view());
}

fw::Result<void> GtkNativeWindow::deliver_event(const std::string& event, const fw::Json& payload) {
  if (destroyed_) return window_gone();
  const std::string script = fw::event_dispatch_script(event, payload);
  webkit_web_view_evaluate_javascript(view(), script.c_str(), static_cast<gssize>(script.size()),
                                      kBridgeWorld, nullptr, nullptr, nullptr, nullptr);
  return fw::ok();
}

void GtkNativeWindow::step_zoom(int direction) {
  const double current = webkit_web_view_get_zoom_level(view());
  double next = 1.0;
  if (direction > 0) {
    auto it = std::upper_bound(kZoomSteps.begin(), kZoomSteps.end(), current + 1e-6);
    next = it == kZoomSteps.end() ? kZoomSteps.back() : *it;
  } else if (direction < 0) {
    auto it = std::lower_bound(kZoomSteps.begin(), kZoomSteps.end(), current - 1e-6);
    next = it == kZoomSteps.begin() ? kZoomSteps.front() : *std::prev(it);
  }
  webkit_web_view_set_zoom_level(view(), next);
}

void GtkNativeWindow::handle_new_window_request(WebKitNavigationAction* action) {
  // Only a plain primary-button click on a link goes to the system's handler.
  if (webkit_navigation_action_get_navigation_type(action) != WEBKIT_NAVIGATION_TYPE_LINK_CLICKED) {
    return;
  }
  if (webkit_navigation_action_get_mouse_button(action) != GDK_BUTTON_PRIMARY) return;
  if ((webkit_navigation_action_get_modifiers(action) & (GDK_MOD1_MASK | GDK_META_MASK)) != 0) {
    return;
  }
  const gchar* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  if (uri == nullptr || !host_.may_open_external(uri)) return;
  g_app_info_launch_default_for_uri_async(uri, nullptr, nullptr, on_external_launched,
                                          g_strdup(uri));
}

// ---- signal handlers ----

gboolean GtkNativeWindow::on_delete(GtkWidget*, GdkEvent*, gpointer self) {
  auto* w = static_cast<GtkNativeWindow*>(self);
  fw::WindowEvent event = window_event(fw::WindowEvent::Kind::kCloseRequested);
  w->host_.on_window_event(event);
  // Not prevented: GTK destroys the window, and on_destroy reports it.
  return event.close_prevented() ? TRUE : FALSE;
}

void GtkNativeWindow::on_destroy(GtkWidget*, gpointer self) {
  auto* w = static_cast<GtkNativeWindow*>(self);
  w->destroyed_ = true;
  w->disconnect_signals();
  fw::NativeWindowHost& host = w->host_;
  fw::WindowEvent event = window_event(fw::WindowEvent::Kind::kDestroyed);
  host.on_window_event(event);  // the framework drops `w` here
}

gboolean GtkNativeWindow::on_focus_in(GtkWidget*, GdkEventFocus*, gpointer self) {
  fw::WindowEvent event = window_event(fw::WindowEvent::Kind::kFocused);
  event.focused = true;
  static_cast<GtkNativeWindow*>(self)->host_.on_window_event(event);
  return FALSE;
}

gboolean GtkNativeWindow::on_focus_out(GtkWidget*, GdkEventFocus*, gpointer self) {
  fw::WindowEvent event = window_event(fw::WindowEvent::Kind::kFocused);
  event.focused = false;
  static_cast<GtkNativeWindow*>(self)->host_.on_window_event(event);
  return FALSE;
}

gboolean GtkNativeWindow::on_configure(GtkWidget*, GdkEventConfigure* configure, gpointer self) {
  auto* w = static_cast<GtkNativeWindow*>(self);
  // While iconified the frame is unmapped and its position is meaningless.
  if ((w->state_ & GDK_WINDOW_STATE_ICONIFIED) != 0) return FALSE;
  const double s = w->scale();
  const fw::PhysicalPosition position = w->current_outer_position();
  const fw::PhysicalSize size{fw::to_physical_extent(configure->width, s),
                              fw::to_physical_extent(configure->height, s)};
  const bool moved = !w->geometry_reported_ || position != w->reported_position_;
  const bool resized = !w->geometry_reported_ || size != w->reported_size_;
  w->geometry_reported_ = true;
  w->reported_position_ = position;
  w->reported_size_ = size;
  fw::NativeWindowHost& host = w->host_;
  if (moved) {
    fw::WindowEvent event = window_event(fw::WindowEvent::Kind::kMoved);
    event.position = position;
    host.on_window_event(event);
  }
  if (resized) {
    fw::WindowEvent event = window_event(fw::WindowEvent::Kind::kResized);
    event.size = size;
    host.on_window_event(event);
  }
  return FALSE;
}

gboolean GtkNativeWindow::on_window_state(GtkWidget*, GdkEventWindowState* state, gpointer self) {
  static_cast<GtkNativeWindow*>(self)->state_ = state->new_window_state;
  return FALSE;
}

void GtkNativeWindow::on_scale_factor(GObject*, GParamSpec*, gpointer self) {
  auto* w = static_cast<GtkNativeWindow*>(self);
  fw::WindowEvent event = window_event(fw::WindowEvent::Kind::kScaleFactorChanged);
  event.scale_factor = w->scale();
  w->host_.on_window_event(event);
}

gboolean GtkNativeWindow::on_key_press(GtkWidget*, GdkEventKey* key, gpointer self) {
  constexpr guint kOthers = GDK_MOD1_MASK | GDK_SUPER_MASK | GDK_META_MASK;
  if ((key->state & GDK_CONTROL_MASK) == 0 || (key->state & kOthers) != 0) return FALSE;
  auto* w = static_cast<GtkNativeWindow*>(self);
  switch (key->keyval) {
    case GDK_KEY_plus:
    case GDK_KEY_equal:
    case GDK_KEY_KP_Add:
      w->step_zoom(+1);
      return TRUE;
    case GDK_KEY_minus:
    case GDK_KEY_underscore:
    case GDK_KEY_KP_Subtract:
      w->step_zoom(-1);
      return TRUE;
    case GDK_KEY_0:
    case GDK_KEY_KP_0:
      w->step_zoom(0);
      return TRUE;
    default:
      return FALSE;
  }
}

gboolean GtkNativeWindow::on_button_press(GtkWidget*, GdkEventButton* button, gpointer self) {
  if (button->type != GDK_BUTTON_PRESS) return FALSE;
  auto* w = static_cast<GtkNativeWindow*>(self);
  w->press_ = Press{button->button, button->x_root, button->y_root, button->time};
  w->button_down_ = true;
  return FALSE;
}

gboolean GtkNativeWindow::on_button_release(GtkWidget*, GdkEventButton* button, gpointer self) {
  auto* w = static_cast<GtkNativeWindow*>(self);
  if (button->button == w->press_.button) w->button_down_ = false;
  return FALSE;
}

gboolean GtkNativeWindow::on_scroll(GtkWidget*, GdkEventScroll* scroll, gpointer self) {
  if ((scroll->state & GDK_CONTROL_MASK) == 0) return FALSE;
  auto* w = static_cast<GtkNativeWindow*>(self);
  if (!w->zoom_hotkeys_) return FALSE;
  int direction = 0;
  if (scroll->direction == GDK_SCROLL_UP) direction = +1;
  if (scroll->direction == GDK_SCROLL_DOWN) direction = -1;
  if (scroll->direction == GDK_SCROLL_SMOOTH) {
    // A touchpad sends many small deltas: one step per wheel notch's worth.
    w->zoom_scroll_ += scroll->delta_y;
    if (std::abs(w->zoom_scroll_) >= 1.0) {
      direction = w->zoom_scroll_ < 0 ? +1 : -1;
      w->zoom_scroll_ = 0;
    }
  }
  if (direction != 0) w->step_zoom(direction);
  return TRUE;
}

void GtkNativeWindow::on_load_changed(WebKitWebView* web_view, WebKitLoadEvent load_event,
                                      gpointer self) {
  if (load_event != WEBKIT_LOAD_COMMITTED) return;
  auto* w = static_cast<GtkNativeWindow*>(self);
  const gchar* uri = webkit_web_view_get_uri(web_view);
  w->committed_url_ = uri != nullptr ? uri : "";
  w->host_.on_page_committed(w->committed_url_);
}

gboolean GtkNativeWindow::on_load_failed(WebKitWebView*, WebKitLoadEvent, gchar* uri, GError* error,
                                         gpointer self) {
  // Stopped loads and our own policy refusals leave the current page; the rest could not load.
  const bool cancelled = error != nullptr && (g_error_matches(error, WEBKIT_NETWORK_ERROR,
                                                              WEBKIT_NETWORK_ERROR_CANCELLED) ||
                                              error->domain == WEBKIT_POLICY_ERROR);
  const fw::LoadFailure failure =
      cancelled ? fw::LoadFailure::kCancelled : fw::LoadFailure::kFailed;
  auto* w = static_cast<GtkNativeWindow*>(self);
  // TRUE: the host shows its own page, so WebKit shows no error page.
  return w->host_.on_load_failed(uri != nullptr ? uri : "", failure) ? TRUE : FALSE;
}

gboolean GtkNativeWindow::on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                                           WebKitPolicyDecisionType type, gpointer self) {
  auto* w = static_cast<GtkNativeWindow*>(self);
  // Every branch decides: an undecided request would be allowed.
  switch (type) {
    case WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION: {
      WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(
          WEBKIT_NAVIGATION_POLICY_DECISION(decision));
      // A link followed with Ctrl or Shift held, or with the middle button, asks for a new
      // window just as target="_blank" does.
      const bool link = webkit_navigation_action_get_navigation_type(action) ==
                        WEBKIT_NAVIGATION_TYPE_LINK_CLICKED;
      const bool new_window =
          link && ((webkit_navigation_action_get_modifiers(action) &
                    (GDK_CONTROL_MASK | GDK_SHIFT_MASK)) != 0 ||
                   webkit_navigation_action_get_mouse_button(action) == GDK_BUTTON_MIDDLE);
      if (new_window) {
        webkit_policy_decision_ignore(decision);
        w->handle_new_window_request(action);
      } else {
        webkit_policy_decision_use(decision);
      }
      return TRUE;
    }
    case WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION: {
      webkit_policy_decision_ignore(decision);
      w->handle_new_window_request(webkit_navigation_policy_decision_get_navigation_action(
          WEBKIT_NAVIGATION_POLICY_DECISION(decision)));
      return TRUE;
    }
    case WEBKIT_POLICY_DECISION_TYPE_RESPONSE: {
      // What the view cannot show is dropped, never downloaded.
      if (webkit_response_policy_decision_is_mime_type_supported(
              WEBKIT_RESPONSE_POLICY_DECISION(decision))) {
        webkit_policy_decision_use(decision);
      } else {
        webkit_policy_decision_ignore(decision);
      }
      return TRUE;
    }
    default:
      webkit_policy_decision_ignore(decision);
      return TRUE;
  }
}

GtkWidget* GtkNativeWindow::on_create(WebKitWebView*, WebKitNavigationAction*, gpointer) {
  return nullptr;  // pages never get a window of their own
}

void GtkNativeWindow::on_web_process_terminated(WebKitWebView*,
                                                WebKitWebProcessTerminationReason reason,
                                                gpointer self) {
  static_cast<GtkNativeWindow*>(self)->host_.on_web_process_failed(static_cast<int>(reason));
}

gboolean GtkNativeWindow::on_script_message(WebKitUserContentManager*, JSCValue* value,
                                            WebKitScriptMessageReply* reply, gpointer self) {
  auto* w = static_cast<GtkNativeWindow*>(self);
  std::string text;
  if (jsc_value_is_string(value)) {
    gchar* chars = jsc_value_to_string(value);
    text = chars != nullptr ? chars : "";
    g_free(chars);
  }
  auto channel = std::make_shared<ScriptReply>(reply, jsc_value_get_context(value), w->loop_);
  fw::dispatch_bridge_message(text, w->committed_url_, w->host_, [channel](std::string answer) {
    if (channel->loop().is_main_thread()) {
      channel->send(answer);
    } else {
      channel->loop().post([channel, answer = std::move(answer)] { channel->send(answer); });
    }
  });
  return TRUE;  // answered here, now or later
}

}  // namespace hm::gtk
