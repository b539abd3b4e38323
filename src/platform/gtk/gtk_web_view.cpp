// The web view of a GtkNativeWindow and its page bridge.
#include <memory>
#include <string>

#include "framework/page_bridge.h"
#include "platform/gtk/gtk_native_window.h"
#include "platform/gtk/gtk_window_errors.h"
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

fw::WebProcessFailure web_process_failure(WebKitWebProcessTerminationReason reason) {
  fw::WebProcessFailure failure;
  failure.engine_code = static_cast<int>(reason);
  switch (reason) {
    case WEBKIT_WEB_PROCESS_CRASHED:
      failure.kind = fw::WebProcessFailure::Kind::kCrashed;
      break;
    case WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT:
      failure.kind = fw::WebProcessFailure::Kind::kExceededMemoryLimit;
      break;
    case WEBKIT_WEB_PROCESS_TERMINATED_BY_API:
      failure.kind = fw::WebProcessFailure::Kind::kTerminatedByProgram;
      break;
    default:
      failure.kind = fw::WebProcessFailure::Kind::kUnknown;
      break;
  }
  return failure;
}

}  // namespace

fw::Result<void> GtkNativeWindow::install_page_bridge(const std::string& label,
                                                      const WebViewSetup& setup) {
  content_ = GObjectRef<WebKitUserContentManager>::adopt(webkit_user_content_manager_new());
  WebKitUserContentManager* content = content_.get();
  // Connected before registering, so no message can slip past the handler.
  g_signal_connect(content, kBridgeSignal, G_CALLBACK(on_script_message), this);
  if (!webkit_user_content_manager_register_script_message_handler_with_reply(
          content, kBridgeHandler, kBridgeWorld)) {
    return platform_error("cannot register the page bridge of window \"" + label + "\"");
  }
  add_script(content, bridge_script(), kBridgeWorld);
  for (std::string_view script : setup.page_scripts)
    add_script(content, std::string(script), nullptr);
  return fw::ok();
}

void GtkNativeWindow::build_view(const WebViewSetup& setup) {
  // The rendering policy goes in with the view, not after it: a view that joins another's web
  // process and changes its policy once made crashes that process (WebKitGTK 2.50).
  auto settings = GObjectRef<WebKitSettings>::adopt(webkit_settings_new());
  if (setup.rendering == WebRendering::kNoCompositing) {
    webkit_settings_set_hardware_acceleration_policy(settings.get(),
                                                     WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  }
  // Every view keeps its own content manager, so the bridge still knows which window a call
  // came from when views share a web process. A related view brings its context with it; the
  // engine refuses both at once.
  GObject* made = setup.related_view != nullptr
                      ? G_OBJECT(g_object_new(WEBKIT_TYPE_WEB_VIEW, "related-view",
                                              setup.related_view, "user-content-manager",
                                              content_.get(), "settings", settings.get(), nullptr))
                      : G_OBJECT(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", setup.context,
                                              "user-content-manager", content_.get(), "settings",
                                              settings.get(), nullptr));
  view_ = GObjectRef<GtkWidget>::retain(GTK_WIDGET(made));
}

void GtkNativeWindow::connect_web_view_signals() {
  g_signal_connect(view_.get(), "web-process-terminated", G_CALLBACK(on_web_process_terminated),
                   this);
}

fw::Result<void> GtkNativeWindow::navigate(const std::string& url) {
  if (destroyed_) return window_gone();
  // Shown later, the window must not show the page this one replaces.
  if (!gtk_widget_get_visible(window_.get())) cover_page();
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

void GtkNativeWindow::on_web_process_terminated(WebKitWebView*,
                                                WebKitWebProcessTerminationReason reason,
                                                gpointer self) {
  static_cast<GtkNativeWindow*>(self)->host_.on_web_process_failed(web_process_failure(reason));
}

// The engine hands page calls over at a priority above the default one, so a page that calls
// without pause would keep the tray's bus calls and the windows' events waiting behind its calls.
// They are queued here and handled one per turn of the loop at the default priority instead; the
// address is taken now, so each call is still checked against the document that made it.
gboolean GtkNativeWindow::on_script_message(WebKitUserContentManager*, JSCValue* value,
                                            WebKitScriptMessageReply* reply, gpointer self) {
  auto* w = static_cast<GtkNativeWindow*>(self);
  std::string text;
  if (jsc_value_is_string(value)) {
    gchar* chars = jsc_value_to_string(value);
    text = chars != nullptr ? chars : "";
    g_free(chars);
  }
  w->page_calls_.push_back(
      PageCall{std::move(text), w->committed_url_,
               std::make_shared<ScriptReply>(reply, jsc_value_get_context(value), w->loop_)});
  if (w->script_turn_ == 0) {
    w->script_turn_ = g_idle_add_full(G_PRIORITY_DEFAULT, &on_script_turn, w, nullptr);
  }
  return TRUE;  // answered later
}

gboolean GtkNativeWindow::on_script_turn(gpointer self) {
  auto* w = static_cast<GtkNativeWindow*>(self);
  PageCall call = std::move(w->page_calls_.front());
  w->page_calls_.pop_front();
  const bool more = !w->page_calls_.empty();
  if (!more) w->script_turn_ = 0;
  // The window may end in the call: nothing of it is touched after this.
  fw::dispatch_bridge_message(
      call.text, call.url, w->host_, [channel = std::move(call.reply)](std::string answer) {
        if (channel->loop().is_main_thread()) {
          channel->send(answer);
        } else {
          channel->loop().post([channel, answer = std::move(answer)] { channel->send(answer); });
        }
      });
  return more ? G_SOURCE_CONTINUE : G_SOURCE_REMOVE;
}

}  // namespace hm::gtk
