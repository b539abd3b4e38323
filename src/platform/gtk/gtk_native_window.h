#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "framework/event_loop.h"
#include "framework/native_window.h"
#include "framework/window_config.h"
#include "platform/gtk/gobject_ref.h"
#include "platform/gtk/render_policy.h"

namespace hm::gtk {

class ScriptReply;

// What every web view of the program shares.
struct WebViewSetup {
  WebKitWebContext* context = nullptr;         // the one with the local scheme; not owned
  std::vector<std::string_view> page_scripts;  // the page-side API, run in every top document
  std::string local_origin;                    // "harrowmint://localhost"
  fw::EventLoop* loop = nullptr;
  WebRendering rendering = WebRendering::kEngineDefault;  // decided once per process
  // A live view whose web process the new view joins; none gives the view a process of its own.
  WebKitWebView* related_view = nullptr;
};

// A GtkWindow holding one WebKitWebView, with the page bridge. Main thread only.
//
// Lifetime: the framework owns this object. When GTK destroys the window (a close that no
// handler prevented), the destroyed event is the last thing reported, and the framework drops
// this object from inside that report. When the framework drops it first, the window is
// destroyed without reporting anything.
class GtkNativeWindow final : public fw::NativeWindow {
 public:
  static fw::Result<std::unique_ptr<GtkNativeWindow>> create(const fw::WindowConfig& config,
                                                             fw::NativeWindowHost& host,
                                                             const WebViewSetup& setup);
  ~GtkNativeWindow() override;
  GtkNativeWindow(const GtkNativeWindow&) = delete;
  GtkNativeWindow& operator=(const GtkNativeWindow&) = delete;

  fw::Result<void> show() override;
  fw::Result<void> hide() override;
  fw::Result<void> set_focus() override;
  fw::Result<void> unminimize() override;
  fw::Result<void> center() override;
  fw::Result<bool> is_visible() override;
  fw::Result<bool> is_minimized() override;
  fw::Result<bool> is_maximized() override;
  fw::Result<bool> is_fullscreen() override;
  fw::Result<bool> is_decorated() override;
  fw::Result<void> set_maximized(bool maximized) override;
  fw::Result<void> set_fullscreen(bool fullscreen) override;
  fw::Result<void> set_decorations(bool decorations) override;
  fw::Result<fw::PhysicalPosition> outer_position() override;
  fw::Result<void> set_outer_position(fw::PhysicalPosition position) override;
  fw::CoordinateRange coordinate_range() const override;
  fw::Result<fw::PhysicalSize> inner_size() override;
  fw::Result<void> set_inner_size(fw::PhysicalSize size) override;
  fw::Result<fw::PhysicalSize> outer_size() override;
  fw::Result<double> scale_factor() override;
  fw::Result<void> start_dragging() override;

  fw::Result<void> navigate(const std::string& url) override;
  fw::Result<std::string> url() override;
  fw::Result<void> set_zoom(double factor) override;
  fw::Result<double> zoom() override;
  fw::Result<void> deliver_event(const std::string& event, const fw::Json& payload) override;

  WebKitWebView* view() const { return WEBKIT_WEB_VIEW(view_.get()); }

 private:
  GtkNativeWindow(const fw::WindowConfig& config, fw::NativeWindowHost& host,
                  const WebViewSetup& setup);
  GtkWindow* window() const { return GTK_WINDOW(window_.get()); }

  // The window (gtk_native_window.cpp).
  void build_window(const fw::WindowConfig& config);
  void connect_signals();
  void disconnect_signals();
  double scale() const;
  fw::PhysicalPosition current_outer_position() const;
  fw::PhysicalSize current_inner_size() const;
  void apply_inner_size(int width, int height);

  // The web view and its page bridge (gtk_web_view.cpp).
  fw::Result<void> install_page_bridge(const std::string& label, const WebViewSetup& setup);
  void build_view(const WebViewSetup& setup);
  void connect_web_view_signals();

  // The cover over a page loaded while hidden (gtk_page_cover.cpp).
  void build_cover();
  void cover_page();
  void cover_on_commit();
  void cover_on_show();
  void cover_on_hide();
  void wait_for_cover_frames();
  void cancel_cover_wait();
  void uncover();

  // Navigation (gtk_navigation.cpp).
  void connect_navigation_signals();
  void load_first_page(const fw::WindowConfig& config, const WebViewSetup& setup);
  void decide_navigation(WebKitPolicyDecision* decision, WebKitNavigationAction* action,
                         bool opens_new_window);

  // Signal handlers, each defined beside the job it serves.
  static gboolean on_delete(GtkWidget*, GdkEvent*, gpointer self);
  static void on_destroy(GtkWidget*, gpointer self);
  static gboolean on_focus_in(GtkWidget*, GdkEventFocus*, gpointer self);
  static gboolean on_focus_out(GtkWidget*, GdkEventFocus*, gpointer self);
  static gboolean on_configure(GtkWidget*, GdkEventConfigure*, gpointer self);
  static gboolean on_window_state(GtkWidget*, GdkEventWindowState*, gpointer self);
  static void on_scale_factor(GObject*, GParamSpec*, gpointer self);
  static gboolean on_key_press(GtkWidget*, GdkEventKey*, gpointer self);
  static gboolean on_button_press(GtkWidget*, GdkEventButton*, gpointer self);
  static gboolean on_button_release(GtkWidget*, GdkEventButton*, gpointer self);
  static gboolean on_scroll(GtkWidget*, GdkEventScroll*, gpointer self);
  static void on_load_changed(WebKitWebView*, WebKitLoadEvent, gpointer self);
  static gboolean on_load_failed(WebKitWebView*, WebKitLoadEvent, gchar* uri, GError* error,
                                 gpointer self);
  static gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision*, WebKitPolicyDecisionType,
                                   gpointer self);
  static GtkWidget* on_create(WebKitWebView*, WebKitNavigationAction*, gpointer self);
  static void on_web_process_terminated(WebKitWebView*, WebKitWebProcessTerminationReason,
                                        gpointer self);
  static gboolean on_cover_draw(GtkWidget*, cairo_t* cr, gpointer self);
  static void on_cover_frames(GObject* view, GAsyncResult* result, gpointer self);
  static gboolean on_cover_limit(gpointer self);
  static gboolean on_script_message(WebKitUserContentManager*, JSCValue*, WebKitScriptMessageReply*,
                                    gpointer self);
  static gboolean on_script_turn(gpointer self);

  // A page call taken in but not yet handled, with the address of the document that made it.
  struct PageCall {
    std::string text;
    std::string url;
    std::shared_ptr<ScriptReply> reply;
  };

  struct Press {
    guint button = 0;
    double x_root = 0;
    double y_root = 0;
    guint32 time = 0;
  };

  fw::NativeWindowHost& host_;
  fw::EventLoop& loop_;
  const bool zoom_hotkeys_;
  bool resizable_;
  GObjectRef<WebKitUserContentManager> content_;
  GObjectRef<GtkWidget> view_;
  GObjectRef<GtkWidget> window_;
  bool destroyed_ = false;  // GTK has destroyed the window
  GdkWindowState state_ = GdkWindowState(0);
  std::string committed_url_;  // of the last committed top-level load
  Press press_;
  bool button_down_ = false;  // press_ is a press that is still held
  double zoom_scroll_ = 0;    // smooth-scroll distance not yet turned into a zoom step
  fw::PhysicalPosition reported_position_;
  fw::PhysicalSize reported_size_;
  bool geometry_reported_ = false;
  GtkWidget* cover_ = nullptr;    // owned by the window
  bool covered_ = false;          // the cover is up over a page loaded while hidden
  bool cover_committed_ = false;  // that page has committed
  GObjectRef<GCancellable> cover_wait_;
  guint cover_timer_ = 0;
  std::deque<PageCall> page_calls_;  // oldest first
  guint script_turn_ = 0;            // the source that handles page_calls_
};

}  // namespace hm::gtk
