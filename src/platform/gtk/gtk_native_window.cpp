// The window of a GtkNativeWindow: its operations, geometry and input.
#include "platform/gtk/gtk_native_window.h"

#include <gdk/gdkx.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>

#include "framework/pixel_scaling.h"
#include "platform/gtk/gtk_window_errors.h"

namespace hm::gtk {
namespace {

// Only the kind is set; every other field keeps its default until the caller fills the one its
// kind uses.
fw::WindowEvent window_event(fw::WindowEvent::Kind kind) {
  fw::WindowEvent event;
  event.kind = kind;
  return event;
}

// Logical pixels as GTK takes them: whole numbers, at least 1.
int gtk_extent(double logical) {
  // For example 799.6 gives 800, while 0.4 rounds to 0 and is raised to 1.
  return std::max(1, fw::saturating_round(logical));
}

}  // namespace

// Stores settings only; `setup.loop` is dereferenced here, which is why create checks it before
// constructing.
GtkNativeWindow::GtkNativeWindow(const fw::WindowConfig& config, fw::NativeWindowHost& host,
                                 const WebViewSetup& setup)
    : host_(host),
      loop_(*setup.loop),
      zoom_hotkeys_(config.zoom_hotkeys_enabled),
      resizable_(config.resizable) {}

fw::Result<std::unique_ptr<GtkNativeWindow>> GtkNativeWindow::create(const fw::WindowConfig& config,
                                                                     fw::NativeWindowHost& host,
                                                                     const WebViewSetup& setup) {
  // Both pointers are needed: the constructor dereferences the loop, and the page bridge and view
  // take the context.
  if (setup.context == nullptr || setup.loop == nullptr) {
    return platform_error("web views are not set up (the platform was not initialised)");
  }
  // Plain new rather than make_unique, because the constructor is private.
  std::unique_ptr<GtkNativeWindow> window(new GtkNativeWindow(config, host, setup));
  // On failure the half-made window is freed before any widget exists, so its destructor finds no
  // window_ and destroys nothing.
  if (auto bridge = window->install_page_bridge(config.label, setup); !bridge) {
    return bridge.error();
  }
  // The view is built before the window because build_window sets the view's size request; signals
  // are connected once both widgets exist, and the page loads last so whatever it triggers finds
  // the handlers in place.
  window->build_view(setup);
  window->build_window(config);
  window->connect_signals();
  window->load_first_page(config, setup);
  return window;
}

void GtkNativeWindow::build_window(const fw::WindowConfig& config) {
  // retain takes a reference of our own, so window_ still points at a valid object after GTK
  // destroys the widget, until the destructor drops it.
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
    // Zeroed, and only the minimum fields are read because the mask passed is GDK_HINT_MIN_SIZE.
    GdkGeometry hints{};
    hints.min_width = gtk_extent(config.min_inner_size->width);
    hints.min_height = gtk_extent(config.min_inner_size->height);
    gtk_window_set_geometry_hints(win, nullptr, &hints, GDK_HINT_MIN_SIZE);
  }
  gtk_window_set_decorated(win, config.decorations ? TRUE : FALSE);
  gtk_window_set_skip_taskbar_hint(win, config.skip_taskbar ? TRUE : FALSE);
  // One setting drives both hints: a window kept off the taskbar is kept out of the pager too.
  gtk_window_set_skip_pager_hint(win, config.skip_taskbar ? TRUE : FALSE);
  gtk_window_set_keep_above(win, config.always_on_top ? TRUE : FALSE);
  gtk_window_set_focus_on_map(win, config.focus ? TRUE : FALSE);
  if (config.center) gtk_window_set_position(win, GTK_WIN_POS_CENTER);
  // Last, since the cover is built on the finished window.
  build_cover();
}

GtkNativeWindow::~GtkNativeWindow() {
  // Pending waits and the scheduled script turn are cancelled first, so no GLib callback reaches
  // this object while it is being torn down.
  cancel_cover_wait();
  if (script_turn_ != 0) g_source_remove(script_turn_);
  if (content_) g_signal_handlers_disconnect_by_data(content_.get(), this);
  // If GTK already destroyed the window, on_destroy has disconnected everything; otherwise
  // handlers are removed before destroying the widget so its destroy signal does not call
  // on_destroy on this half-destroyed object.
  if (!destroyed_ && window_) {
    disconnect_signals();
    gtk_widget_destroy(window_.get());
  }
}

void GtkNativeWindow::connect_signals() {
  GtkWidget* win = window_.get();
  // Every handler gets `this` as its data, which lets disconnect_signals remove them all by that
  // pointer.
  g_signal_connect(win, "delete-event", G_CALLBACK(on_delete), this);
  g_signal_connect(win, "destroy", G_CALLBACK(on_destroy), this);
  g_signal_connect(win, "focus-in-event", G_CALLBACK(on_focus_in), this);
  g_signal_connect(win, "focus-out-event", G_CALLBACK(on_focus_out), this);
  g_signal_connect(win, "configure-event", G_CALLBACK(on_configure), this);
  g_signal_connect(win, "window-state-event", G_CALLBACK(on_window_state), this);
  g_signal_connect(win, "notify::scale-factor", G_CALLBACK(on_scale_factor), this);
  // The key handler exists only when zoom hotkeys are on; the scroll handler below is always
  // connected and checks the flag itself.
  if (zoom_hotkeys_) g_signal_connect(win, "key-press-event", G_CALLBACK(on_key_press), this);

  // The pointer on the page: the press that a drag starts from, and Ctrl with the wheel.
  GtkWidget* web = view_.get();
  g_signal_connect(web, "button-press-event", G_CALLBACK(on_button_press), this);
  g_signal_connect(web, "button-release-event", G_CALLBACK(on_button_release), this);
  g_signal_connect(web, "scroll-event", G_CALLBACK(on_scroll), this);
  connect_navigation_signals();
  connect_web_view_signals();
}

void GtkNativeWindow::disconnect_signals() {
  g_signal_handlers_disconnect_by_data(window_.get(), this);
  g_signal_handlers_disconnect_by_data(view_.get(), this);
  g_signal_handlers_disconnect_by_data(content_.get(), this);
  if (cover_ != nullptr) g_signal_handlers_disconnect_by_data(cover_, this);
}

double GtkNativeWindow::scale() const {
  // GTK's scale factor is a whole number, such as 1 or 2, returned here as a double for the
  // conversions.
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
  // The size without the frame, which is why it serves as the inner size.
  gtk_window_get_size(window(), &width, &height);
  const double s = scale();
  return fw::PhysicalSize{fw::to_physical_extent(width, s), fw::to_physical_extent(height, s)};
}

void GtkNativeWindow::apply_inner_size(int width, int height) {
  // A fixed-size window sizes itself to its content, so the view's size request set in
  // build_window is moved along with the resize.
  if (!resizable_) gtk_widget_set_size_request(view_.get(), width, height);
  gtk_window_resize(window(), width, height);
}

// ---- operations ----

fw::Result<void> GtkNativeWindow::show() {
  // Each operation checks destroyed_ first: after the destroy signal window_ still holds a
  // reference but the widget is gone, so callers get window_gone instead.
  if (destroyed_) return window_gone();
  gtk_widget_show(window_.get());
  cover_on_show();
  return fw::ok();
}

fw::Result<void> GtkNativeWindow::hide() {
  if (destroyed_) return window_gone();
  gtk_widget_hide(window_.get());
  cover_on_hide();
  return fw::ok();
}

fw::Result<void> GtkNativeWindow::set_focus() {
  if (destroyed_) return window_gone();
  // Realizing creates the GdkWindow, which the server time below is read from.
  gtk_widget_realize(window_.get());
  // Used as it is on backends other than X11, where no server time is asked for.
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
  // The monitor showing the window when it has a GdkWindow, else the primary one, else the first;
  // a display with none yields an error.
  GdkMonitor* monitor = gdk_window != nullptr
                            ? gdk_display_get_monitor_at_window(display, gdk_window)
                            : gdk_display_get_primary_monitor(display);
  if (monitor == nullptr) monitor = gdk_display_get_monitor(display, 0);
  if (monitor == nullptr) return platform_error("no monitor to centre the window on");
  GdkRectangle area{};
  gdk_monitor_get_workarea(monitor, &area);
  int width = 0;
  int height = 0;
  // Once mapped, the frame extents include the decorations; before that only the size without
  // frame is known.
  if (gdk_window != nullptr && gtk_widget_get_mapped(window_.get())) {
    GdkRectangle frame{};
    gdk_window_get_frame_extents(gdk_window, &frame);
    width = frame.width;
    height = frame.height;
  } else {
    gtk_window_get_size(window(), &width, &height);
  }
  // For example a work area at x 0 and 1920 wide with an 800-wide frame puts the window at x 560.
  gtk_window_move(window(), area.x + (area.width - width) / 2, area.y + (area.height - height) / 2);
  return fw::ok();
}

fw::Result<bool> GtkNativeWindow::is_visible() {
  if (destroyed_) return window_gone();
  return gtk_widget_get_visible(window_.get()) != FALSE;
}

fw::Result<bool> GtkNativeWindow::is_minimized() {
  if (destroyed_) return window_gone();
  // state_ holds the last window-state event's flags, so these all read false until the first such
  // event arrives.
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

// X11 keeps window positions in 16 bits: a point beyond them would wrap around to another.
fw::CoordinateRange GtkNativeWindow::coordinate_range() const {
  // So positions run from -32768 to 32767.
  return {std::numeric_limits<int16_t>::min(), std::numeric_limits<int16_t>::max()};
}

fw::Result<fw::PhysicalSize> GtkNativeWindow::inner_size() {
  if (destroyed_) return window_gone();
  return current_inner_size();
}

fw::Result<void> GtkNativeWindow::set_inner_size(fw::PhysicalSize size) {
  if (destroyed_) return window_gone();
  const double s = scale();
  // For example 1600×1200 physical at scale 2 becomes 800×600 logical; a width of 1 gives 0.5,
  // which is kept at 1 by gtk_extent.
  apply_inner_size(gtk_extent(static_cast<double>(size.width) / s),
                   gtk_extent(static_cast<double>(size.height) / s));
  return fw::ok();
}

fw::Result<fw::PhysicalSize> GtkNativeWindow::outer_size() {
  if (destroyed_) return window_gone();
  GdkWindow* gdk_window = gtk_widget_get_window(window_.get());
  // Without a mapped frame there are no decorations to measure, so the inner size is returned as
  // the outer one.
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
  // button_down_ is set by on_button_press on the view and cleared by the release of that same
  // button.
  if (!button_down_) {
    return platform_error(
        "no mouse button is held down on the window, so there is nothing to drag");
  }
  if (!gtk_widget_get_mapped(window_.get())) return platform_error("the window is not shown");
  // Also means a second call for the same press fails instead of starting another move.
  button_down_ = false;  // the window manager takes the pointer from here
  // The stored press's button, root coordinates and timestamp are passed so the window manager
  // takes the move as continuing that press.
  gtk_window_begin_move_drag(window(), static_cast<gint>(press_.button),
                             fw::saturating_round(press_.x_root),
                             fw::saturating_round(press_.y_root), press_.time);
  return fw::ok();
}

// ---- signal handlers ----

gboolean GtkNativeWindow::on_delete(GtkWidget*, GdkEvent*, gpointer self) {
  auto* w = static_cast<GtkNativeWindow*>(self);
  fw::WindowEvent event = window_event(fw::WindowEvent::Kind::kCloseRequested);
  // The host may mark the event as prevented; TRUE then stops GTK from destroying the window.
  w->host_.on_window_event(event);
  // Not prevented: GTK destroys the window, and on_destroy reports it.
  return event.close_prevented() ? TRUE : FALSE;
}

void GtkNativeWindow::on_destroy(GtkWidget*, gpointer self) {
  auto* w = static_cast<GtkNativeWindow*>(self);
  // Set before the host hears of it, so any operation the host calls during the event returns
  // window_gone.
  w->destroyed_ = true;
  // No further signal may reach `w` once the framework has dropped it.
  w->disconnect_signals();
  // Kept in a local because `w` is freed during the call below; nothing after it may touch `w`.
  fw::NativeWindowHost& host = w->host_;
  fw::WindowEvent event = window_event(fw::WindowEvent::Kind::kDestroyed);
  host.on_window_event(event);  // the framework drops `w` here
}

gboolean GtkNativeWindow::on_focus_in(GtkWidget*, GdkEventFocus*, gpointer self) {
  fw::WindowEvent event = window_event(fw::WindowEvent::Kind::kFocused);
  event.focused = true;
  static_cast<GtkNativeWindow*>(self)->host_.on_window_event(event);
  // FALSE lets GTK's own focus handling go on.
  return FALSE;
}

gboolean GtkNativeWindow::on_focus_out(GtkWidget*, GdkEventFocus*, gpointer self) {
  fw::WindowEvent event = window_event(fw::WindowEvent::Kind::kFocused);
  event.focused = false;
  static_cast<GtkNativeWindow*>(self)->host_.on_window_event(event);
  return FALSE;
}

gboolean GtkNativeWindow::on_configure(GtkWidget* widget, GdkEventConfigure* configure,
                                       gpointer self) {
  auto* w = static_cast<GtkNativeWindow*>(self);
  // An unmapped or iconified frame's position is meaningless; taken as the last one reported,
  // it would hide the first real move after the window comes back. (The framework passes on no
  // move of a window off screen either way.)
  if ((w->state_ & GDK_WINDOW_STATE_ICONIFIED) != 0) return FALSE;
  if (!gtk_widget_get_mapped(widget)) return FALSE;
  const double s = w->scale();
  const fw::PhysicalPosition position = w->current_outer_position();
  // The configure event carries the size without frame in logical pixels, scaled here like
  // current_inner_size does.
  const fw::PhysicalSize size{fw::to_physical_extent(configure->width, s),
                              fw::to_physical_extent(configure->height, s)};
  // The first report always sends both; after that, for example, a move at the same size sends
  // only kMoved.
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
  // The whole flag set is replaced, so a flag cleared by the window manager is cleared here too.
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
  // Ctrl must be held with no Alt, Super or Meta; Shift is allowed, since on many layouts plus and
  // underscore need it.
  constexpr guint kOthers = GDK_MOD1_MASK | GDK_SUPER_MASK | GDK_META_MASK;
  if ((key->state & GDK_CONTROL_MASK) == 0 || (key->state & kOthers) != 0) return FALSE;
  auto* w = static_cast<GtkNativeWindow*>(self);
  switch (key->keyval) {
    case GDK_KEY_plus:
    case GDK_KEY_equal:
    case GDK_KEY_KP_Add:
      w->host_.on_zoom_requested(fw::ZoomStep::kIn);
      // TRUE consumes the key so the page does not also receive it.
      return TRUE;
    case GDK_KEY_minus:
    case GDK_KEY_underscore:
    case GDK_KEY_KP_Subtract:
      w->host_.on_zoom_requested(fw::ZoomStep::kOut);
      return TRUE;
    case GDK_KEY_0:
    case GDK_KEY_KP_0:
      w->host_.on_zoom_requested(fw::ZoomStep::kReset);
      return TRUE;
    default:
      return FALSE;
  }
}

gboolean GtkNativeWindow::on_button_press(GtkWidget*, GdkEventButton* button, gpointer self) {
  // Double and triple clicks arrive as other event types and do not replace the stored press.
  if (button->type != GDK_BUTTON_PRESS) return FALSE;
  auto* w = static_cast<GtkNativeWindow*>(self);
  w->press_ = Press{button->button, button->x_root, button->y_root, button->time};
  w->button_down_ = true;
  // FALSE so the page still receives the click.
  return FALSE;
}

gboolean GtkNativeWindow::on_button_release(GtkWidget*, GdkEventButton* button, gpointer self) {
  auto* w = static_cast<GtkNativeWindow*>(self);
  // Releasing a different button leaves the stored press in force.
  if (button->button == w->press_.button) w->button_down_ = false;
  return FALSE;
}

gboolean GtkNativeWindow::on_scroll(GtkWidget*, GdkEventScroll* scroll, gpointer self) {
  if ((scroll->state & GDK_CONTROL_MASK) == 0) return FALSE;
  auto* w = static_cast<GtkNativeWindow*>(self);
  if (!w->zoom_hotkeys_) return FALSE;
  std::optional<fw::ZoomStep> step;
  if (scroll->direction == GDK_SCROLL_UP) step = fw::ZoomStep::kIn;
  if (scroll->direction == GDK_SCROLL_DOWN) step = fw::ZoomStep::kOut;
  // For example deltas of -0.3, -0.4 and -0.4 add up to -1.1, which gives one kIn and resets the
  // sum to 0.
  if (scroll->direction == GDK_SCROLL_SMOOTH) {
    // A touchpad sends many small deltas: one step per wheel notch's worth.
    w->zoom_scroll_ += scroll->delta_y;
    if (std::abs(w->zoom_scroll_) >= 1.0) {
      step = w->zoom_scroll_ < 0 ? fw::ZoomStep::kIn : fw::ZoomStep::kOut;
      w->zoom_scroll_ = 0;
    }
  }
  if (step) w->host_.on_zoom_requested(*step);
  // With hotkeys on, every Ctrl scroll is consumed, even smooth deltas below a notch, so none
  // reaches the page.
  return TRUE;
}

}  // namespace hm::gtk
