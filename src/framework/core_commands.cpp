/*
 * Routes the framework's own page commands. handle_core_command picks a handler by group and
 * returns nothing for any other group; each handler returns false for a command it does not know,
 * and true once it has resolved or rejected the responder. The event handler first checks the
 * "event" argument. It then either emits the event through the app, or adds the name to or removes
 * it from the calling window's listener set, which is bounded by kMaxListenedEvents. The window
 * handler starts a drag of the calling window.
 */
#include "framework/core_commands.h"

#include "framework/ascii.h"

namespace hm::fw {

bool is_valid_event_name(const std::string& name) {
  if (name.empty() || name.size() > kMaxEventNameBytes) return false;
  for (char c : name) {
    // Any byte outside the listed set ends the check: "app:update/ready" passes, while "a b" fails
    // at the space.
    if (!is_ascii_alnum(c) && c != '-' && c != '/' && c != ':' && c != '_') return false;
  }
  return true;
}

namespace {

// Reads the "event" argument, or rejects the call.
std::optional<std::string> event_arg(const InvokeRequest& request, Responder& responder) {
  auto it = request.args.find("event");
  // A missing key, a value that is not a string and a bad name all get the same rejection text.
  if (it == request.args.end() || !it->is_string() ||
      !is_valid_event_name(it->get<std::string>())) {
    responder.reject("invalid args `event` for command `" + request.command +
                     "`: expected a valid event name");
    return std::nullopt;
  }
  return it->get<std::string>();
}

bool handle_event(App& app, const InvokeRequest& request, const std::string& command,
                  Responder& responder) {
  if (command != "listen" && command != "unlisten" && command != "emit") return false;
  auto event = event_arg(request, responder);
  // The responder was already rejected, so the command counts as handled and must not be answered
  // again.
  if (!event) return true;
  if (command == "emit") {
    // A missing payload is sent as a JSON null. emit needs no calling window, so it is done before
    // the window lookup.
    const Json payload = request.args.value("payload", Json());
    // The comma operator rejects first, then returns true as handled.
    if (auto r = app.emit(*event, payload); !r) return responder.reject(r.error().message), true;
    responder.resolve(nullptr);
    return true;
  }
  auto window = app.get_window(request.window_label);
  if (!window) return responder.reject("the calling window is gone"), true;
  if (command == "listen") {
    WindowCore& core = *window->core();
    // At the limit, listening again to a name already held is still allowed because it adds
    // nothing. With 256 names held, a new name is refused and a held one resolves.
    if (!core.listens(*event) && core.listened_count() >= kMaxListenedEvents) {
      responder.reject("the page already listens to " + std::to_string(kMaxListenedEvents) +
                       " events");
      return true;
    }
    core.add_listener(*event);
  } else {
    // unlisten is not checked against the set here; it resolves whenever the calling window still
    // exists.
    window->core()->remove_listener(*event);
  }
  responder.resolve(nullptr);
  return true;
}

bool handle_window(App& app, const InvokeRequest& request, const std::string& command,
                   Responder& responder) {
  if (command != "start_dragging") return false;
  auto window = app.get_window(request.window_label);
  if (!window) return responder.reject("the calling window is gone"), true;
  if (auto r = window->start_dragging(); !r) return responder.reject(r.error().message), true;
  responder.resolve(nullptr);
  return true;
}

}  // namespace

std::optional<bool> handle_core_command(App& app, const InvokeRequest& request,
                                        const std::string& group, const std::string& command,
                                        Responder& responder) {
  if (group == "event") return handle_event(app, request, command, responder);
  if (group == "window") return handle_window(app, request, command, responder);
  return std::nullopt;
}

}  // namespace hm::fw
