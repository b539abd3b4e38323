// The cover of a GtkNativeWindow: a page loaded while the window was hidden stays behind a blank
// cover once shown, until the new page has drawn. A hidden web view draws nothing, so without it
// the window would show the page it had before for its first frames.
#include "platform/gtk/gtk_native_window.h"

namespace hm::gtk {
namespace {

// Longest a cover stays up when the new page never draws (a load that fails, a page that hangs).
constexpr guint kCoverLimitMs = 1500;

// Resolves once the page has gone through two frames: the first one of the new document is then
// on its way to the screen. Runs in the bridge world, which pages cannot see.
constexpr const char* kTwoFrames =
    "await new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done)));"
    "return true;";
constexpr const char* kBridgeWorld = "harrowmint-bridge";

}  // namespace

void GtkNativeWindow::build_cover() {
  GtkWidget* overlay = gtk_overlay_new();
  gtk_container_add(GTK_CONTAINER(overlay), view_.get());
  cover_ = gtk_drawing_area_new();
  gtk_widget_set_halign(cover_, GTK_ALIGN_FILL);
  gtk_widget_set_valign(cover_, GTK_ALIGN_FILL);
  g_signal_connect(cover_, "draw", G_CALLBACK(on_cover_draw), this);
  gtk_overlay_add_overlay(GTK_OVERLAY(overlay), cover_);
  // Clicks go to the page beneath, as they would a moment later.
  gtk_overlay_set_overlay_pass_through(GTK_OVERLAY(overlay), cover_, TRUE);
  gtk_widget_set_no_show_all(cover_, TRUE);
  gtk_container_add(GTK_CONTAINER(window()), overlay);
  gtk_widget_show(overlay);
  gtk_widget_show(view_.get());
}

void GtkNativeWindow::cover_page() {
  cancel_cover_wait();
  covered_ = true;
  cover_committed_ = false;
  gtk_widget_show(cover_);
}

void GtkNativeWindow::cover_on_commit() {
  if (!covered_) return;
  cover_committed_ = true;
  if (gtk_widget_get_visible(window_.get())) wait_for_cover_frames();
}

void GtkNativeWindow::cover_on_show() {
  if (!covered_) return;
  if (cover_timer_ == 0) cover_timer_ = g_timeout_add(kCoverLimitMs, on_cover_limit, this);
  if (cover_committed_) wait_for_cover_frames();
}

void GtkNativeWindow::cover_on_hide() {
  // A hidden page does not draw: the wait starts again at the next show.
  if (covered_) cancel_cover_wait();
}

void GtkNativeWindow::wait_for_cover_frames() {
  if (cover_wait_) return;  // already waiting for this page
  cover_wait_ = GObjectRef<GCancellable>::adopt(g_cancellable_new());
  webkit_web_view_call_async_javascript_function(view(), kTwoFrames, -1, nullptr, kBridgeWorld,
                                                 nullptr, cover_wait_.get(), on_cover_frames, this);
}

void GtkNativeWindow::cancel_cover_wait() {
  if (cover_wait_) {
    g_cancellable_cancel(cover_wait_.get());
    cover_wait_.reset();
  }
  if (cover_timer_ != 0) {
    g_source_remove(cover_timer_);
    cover_timer_ = 0;
  }
}

void GtkNativeWindow::uncover() {
  cancel_cover_wait();
  covered_ = false;
  cover_committed_ = false;
  if (!destroyed_) gtk_widget_hide(cover_);
}

gboolean GtkNativeWindow::on_cover_draw(GtkWidget*, cairo_t* cr, gpointer self) {
  // The page's own background, as an empty page would show.
  GdkRGBA background{1, 1, 1, 1};
  webkit_web_view_get_background_color(static_cast<GtkNativeWindow*>(self)->view(), &background);
  gdk_cairo_set_source_rgba(cr, &background);
  cairo_paint(cr);
  return TRUE;
}

void GtkNativeWindow::on_cover_frames(GObject* view, GAsyncResult* result, gpointer self) {
  GError* error = nullptr;
  JSCValue* value =
      webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(view), result, &error);
  if (value != nullptr) g_object_unref(value);
  // A cancelled wait belongs to a window that is gone or a page that was replaced.
  const bool cancelled = g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED);
  g_clear_error(&error);  // a page that fails the script is uncovered all the same
  if (!cancelled) static_cast<GtkNativeWindow*>(self)->uncover();
}

gboolean GtkNativeWindow::on_cover_limit(gpointer self) {
  auto* w = static_cast<GtkNativeWindow*>(self);
  w->cover_timer_ = 0;
  w->uncover();
  return G_SOURCE_REMOVE;
}

}  // namespace hm::gtk
