/*
 * Dispatches page invocations by exact command name to handlers that read typed arguments, act on
 * windows or shared state, and answer through the responder. Every handled path resolves or
 * rejects: an argument of the wrong type is rejected with its error text before anything is
 * changed, and success resolves with null or a JSON value. handle_invoke returns false for an
 * unknown name and leaves that request unanswered.
 */
#include "main/commands.h"

#include <string_view>

#include "framework/command_args.h"
#include "framework/guarded.h"
#include "main/capture_context.h"
#include "main/capture_result.h"
#include "main/current_task.h"
#include "main/page_heartbeat.h"
#include "main/page_watchdog.h"
#include "main/selection_grab.h"

namespace hm {
namespace {

// Maps a void outcome onto the responder: null on success, the error's text on failure.
void reply(fw::Responder& responder, const fw::Result<void>& outcome) {
  if (outcome) {
    responder.resolve(nullptr);
  } else {
    responder.reject(outcome.error().text());
  }
}

// Both arguments are parsed before the capture window is touched, so a malformed call hides
// nothing.
void capture_done(fw::App& app, const fw::InvokeRequest& request, fw::Responder& responder) {
  auto saved = fw::required_bool_arg(request, "saved");
  if (!saved) return responder.reject(saved.error().text());
  auto detail = fw::optional_text_arg(request, "detail");
  if (!detail) return responder.reject(detail.error().text());

  if (auto capture = app.get_window("capture")) {
    // A failed hide rejects before main is focused or told anything.
    if (auto hidden = capture->hide(); !hidden) return responder.reject(hidden.error().text());
  }
  auto main = app.get_window("main");
  // With no main window the call still resolves, and capture-saved is not sent.
  if (!main) return responder.resolve(nullptr);
  // Focus only: a hidden or minimised main window is not brought back here.
  fw::drop_error(main->set_focus(), "the capture is saved either way");
  // capture-saved goes to main only when saved is true; its payload is the detail text, or null
  // when none was given.
  if (*saved) {
    const fw::Json payload = *detail ? fw::Json(**detail) : fw::Json(nullptr);
    // A failed emit rejects even though the capture window is already hidden and main focused.
    if (auto sent = app.emit_if_window_exists("main", "capture-saved", payload); !sent) {
      return responder.reject(sent.error().text());
    }
  }
  responder.resolve(nullptr);
}

void set_presence_command(fw::App& app, const fw::InvokeRequest& request,
                          fw::Responder& responder) {
  // Each argument is optional but must have the right type when present; the first bad one
  // rejects, and set_presence is not called.
  auto id = fw::optional_int_arg(request, "id");
  if (!id) return responder.reject(id.error().text());
  auto now = fw::optional_text_arg(request, "now");
  if (!now) return responder.reject(now.error().text());
  auto stop_at = fw::optional_text_arg(request, "stopAt");
  if (!stop_at) return responder.reject(stop_at.error().text());
  auto status = fw::optional_text_arg(request, "status");
  if (!status) return responder.reject(status.error().text());
  auto day_closed = fw::optional_bool_arg(request, "dayClosed");
  if (!day_closed) return responder.reject(day_closed.error().text());
  reply(responder, set_presence(app, *id, std::move(*now), std::move(*stop_at), std::move(*status),
                                *day_closed));
}

void page_alive(fw::App& app, fw::Responder& responder) {
  // Missing PageHeartbeat state rejects with its error; otherwise the heartbeat is stamped with
  // the app's clock.
  auto heartbeat = app.state<fw::Guarded<PageHeartbeat>>();
  if (!heartbeat) return responder.reject(heartbeat.error().text());
  note_page_heartbeat(**heartbeat, app.clock());
  responder.resolve(nullptr);
}

}  // namespace

bool handle_invoke(fw::App& app, const fw::InvokeRequest& request, fw::Responder& responder) {
  // Exact, case-sensitive names: no trimming, no prefixes, no aliases.
  const std::string_view name = request.command;
  if (name == "pill-done") {
    mark_presence_done(app);
    responder.resolve(nullptr);
  } else if (name == "page-alive") {
    page_alive(app, responder);
  } else if (name == "capture-done") {
    capture_done(app, request, responder);
  } else if (name == "set-presence") {
    set_presence_command(app, request, responder);
  } else if (name == "get-presence") {
    responder.resolve(serialize_presence(get_presence(app)));
  } else if (name == "capture-context") {
    responder.resolve(capture_context(app));
  } else if (name == "capture-selection") {
    // Sent as written: the page reads the six keys in their documented order.
    auto text = serialize_capture_result(capture_selection(app));
    if (text) {
      // The hand-ordered text is passed through as is, so its key order survives.
      responder.resolve_json_text(std::move(text).value());
    } else {
      responder.reject(text.error().text());
    }
  } else {
    // The responder is left untouched here, so the caller can handle the name or answer it.
    return false;
  }
  return true;
}

}  // namespace hm
