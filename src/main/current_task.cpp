#include "main/current_task.h"

#include "framework/guarded.h"
#include "main/session_flags.h"

namespace hm {

Presence get_presence(fw::App& app) {
  auto* presence = app.try_state<fw::Guarded<Presence>>();
  if (presence == nullptr) return Presence{};
  return presence->copy().value_or(Presence{});
}

fw::Json serialize_presence(const Presence& presence) {
  // Keys go out sorted, which is the payload's order: "id", "now", "stop_at".
  fw::Json json = fw::Json::object();
  json["id"] = presence.id ? fw::Json(*presence.id) : fw::Json(nullptr);
  json["now"] = presence.now ? fw::Json(*presence.now) : fw::Json(nullptr);
  json["stop_at"] = presence.stop_at ? fw::Json(*presence.stop_at) : fw::Json(nullptr);
  return json;
}

fw::Result<void> set_presence(fw::App& app, std::optional<int64_t> /*id*/,
                              std::optional<std::string> /*now*/,
                              std::optional<std::string> /*stop_at*/,
                              std::optional<std::string> /*status*/,
                              std::optional<bool> /*day_closed*/) {
  if (auto* flags = app.try_state<SessionFlags>()) flags->presence_reported.exchange(true);
  // Storing the report and refreshing the tray land with the current-task mirror.
  return fw::ok();
}

void mark_presence_done(fw::App& /*app*/) {
  // The done/undo relay lands with the current-task mirror; until then nothing is current.
}

void undo_presence_done(fw::App& /*app*/) {
  // The done/undo relay lands with the current-task mirror; until then there is nothing to undo.
}

}  // namespace hm
