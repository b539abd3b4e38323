// Navigation of a GtkNativeWindow's web view: loads, their failures and the policy decisions.
#include <iostream>
#include <string>

#include "framework/local_asset_url.h"
#include "platform/gtk/gtk_native_window.h"

namespace hm::gtk {
namespace {

// Completes the launch started in decide_navigation. The data is the g_strdup copy of the address;
// it is owned here and freed on both paths, so the failure message can still name the address
// after the request is gone.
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

// Maps a GDK button number to the framework's kind. WebKit reports 0 for an action no mouse button
// started. The secondary button, like any button other than primary and middle, becomes kOther.
fw::NavigationRequest::Button button_of(guint button) {
  switch (button) {
    case 0:
      return fw::NavigationRequest::Button::kNone;
    case GDK_BUTTON_PRIMARY:
      return fw::NavigationRequest::Button::kPrimary;
    case GDK_BUTTON_MIDDLE:
      return fw::NavigationRequest::Button::kMiddle;
    default:
      return fw::NavigationRequest::Button::kOther;
  }
}

// Builds the request the host judges. A missing URI becomes an empty string. Each modifier is a
// separate bit test, so Ctrl+Shift sets both control and shift.
fw::NavigationRequest navigation_request(WebKitNavigationAction* action, bool opens_new_window) {
  fw::NavigationRequest request;
  const gchar* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  request.url = uri != nullptr ? uri : "";
  request.link_click =
      webkit_navigation_action_get_navigation_type(action) == WEBKIT_NAVIGATION_TYPE_LINK_CLICKED;
  request.opens_new_window = opens_new_window;
  request.button = button_of(webkit_navigation_action_get_mouse_button(action));
  const guint modifiers = webkit_navigation_action_get_modifiers(action);
  request.control = (modifiers & GDK_CONTROL_MASK) != 0;
  request.shift = (modifiers & GDK_SHIFT_MASK) != 0;
  request.alt = (modifiers & GDK_MOD1_MASK) != 0;
  request.meta = (modifiers & GDK_META_MASK) != 0;
  return request;
}

}  // namespace

// Every handler gets this window as its data, so the object must outlive any signal the view can
// still emit.
void GtkNativeWindow::connect_navigation_signals() {
  GtkWidget* web = view_.get();
  g_signal_connect(web, "load-changed", G_CALLBACK(on_load_changed), this);
  g_signal_connect(web, "load-failed", G_CALLBACK(on_load_failed), this);
  g_signal_connect(web, "decide-policy", G_CALLBACK(on_decide_policy), this);
  g_signal_connect(web, "create", G_CALLBACK(on_create), this);
}

// An app URL becomes an address under setup.local_origin, served by the local scheme. Any other
// kind is loaded exactly as given.
void GtkNativeWindow::load_first_page(const fw::WindowConfig& config, const WebViewSetup& setup) {
  const std::string address = config.url.kind == fw::WebviewUrl::Kind::kApp
                                  ? fw::local_asset_url(setup.local_origin, config.url.value)
                                  : config.url.value;
  webkit_web_view_load_uri(view(), address.c_str());
}

void GtkNativeWindow::decide_navigation(WebKitPolicyDecision* decision,
                                        WebKitNavigationAction* action, bool opens_new_window) {
  // The host's answer settles the decision at once. kOpenExternally refuses the load in this view
  // and hands the address to the system's default handler asynchronously, passing a heap copy that
  // on_external_launched reports with and frees.
  const fw::NavigationRequest request = navigation_request(action, opens_new_window);
  switch (host_.on_navigation_requested(request)) {
    case fw::NavigationDecision::kLoad:
      webkit_policy_decision_use(decision);
      return;
    case fw::NavigationDecision::kRefuse:
      webkit_policy_decision_ignore(decision);
      return;
    case fw::NavigationDecision::kOpenExternally:
      webkit_policy_decision_ignore(decision);
      g_app_info_launch_default_for_uri_async(request.url.c_str(), nullptr, nullptr,
                                              on_external_launched, g_strdup(request.url.c_str()));
      return;
  }
  webkit_policy_decision_ignore(decision);  // a decision this build does not know
}

void GtkNativeWindow::on_load_changed(WebKitWebView* web_view, WebKitLoadEvent load_event,
                                      gpointer self) {
  // Only commits matter here. committed_url_ is set before the host hears the new address, and the
  // cover is told last that the page it hides has committed.
  if (load_event != WEBKIT_LOAD_COMMITTED) return;
  auto* w = static_cast<GtkNativeWindow*>(self);
  const gchar* uri = webkit_web_view_get_uri(web_view);
  w->committed_url_ = uri != nullptr ? uri : "";
  w->host_.on_page_committed(w->committed_url_);
  w->cover_on_commit();
}

gboolean GtkNativeWindow::on_load_failed(WebKitWebView*, WebKitLoadEvent, gchar* uri, GError* error,
                                         gpointer self) {
  // Stopped loads and our own policy refusals leave the current page; the rest could not load.
  const bool cancelled = error != nullptr && (g_error_matches(error, WEBKIT_NETWORK_ERROR,
                                                              WEBKIT_NETWORK_ERROR_CANCELLED) ||
                                              error->domain == WEBKIT_POLICY_ERROR);
  // A null error counts as kFailed. A request this window refused through a policy decision
  // arrives here as a policy error and counts as kCancelled.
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
    // Both navigation kinds go to the host. The flag tells it the page asked for another window.
    case WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION:
    case WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION:
      w->decide_navigation(decision,
                           webkit_navigation_policy_decision_get_navigation_action(
                               WEBKIT_NAVIGATION_POLICY_DECISION(decision)),
                           type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION);
      return TRUE;
    // Ignoring an unsupported response stops it in this view, so a file the view cannot show is
    // neither displayed nor saved.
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
    // Any other decision type is refused, so nothing unknown is allowed by default.
    default:
      webkit_policy_decision_ignore(decision);
      return TRUE;
  }
}

// Returning null tells WebKit no view was made. So a new-window request that the host answered
// with kLoad still opens no window.
GtkWidget* GtkNativeWindow::on_create(WebKitWebView*, WebKitNavigationAction*, gpointer) {
  return nullptr;  // pages never get a window of their own
}

}  // namespace hm::gtk
