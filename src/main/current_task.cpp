#include "main/current_task.h"

#include "framework/guarded.h"
#include "main/presence_text.h"
#include "main/session_flags.h"
#include "main/tray.h"

namespace hm {
namespace {

constexpr size_t kLabelChars = 60;

}  // namespace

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

fw::Result<void> set_presence(fw::App& app, std::optional<int64_t> id,
                              std::optional<std::string> now, std::optional<std::string> stop_at,
                              std::optional<std::string> status, std::optional<bool> day_closed) {
  if (auto* flags = app.try_state<SessionFlags>()) flags->presence_reported.exchange(true);

  const std::optional<std::string> label = sanitize_label(now, kLabelChars);
  if (!label) {
    id.reset();
    status.reset();
  } else if (status != "scheduled" && status != "in_progress") {
    status = "proposed";
  }
  // The 24-hour text is kept as reported; only its validity is checked here.
  if (!format_stop_time(stop_at)) stop_at.reset();
  const bool closed = day_closed.value_or(false);

  auto* presence = app.try_state<fw::Guarded<Presence>>();
  if (presence == nullptr) {
    return refresh_tray(app, Presence{id, label, stop_at, status, std::nullopt, 0, closed, true});
  }
  Presence snapshot;
  {
    auto held = presence->lock();
    if (held.poisoned()) return fw::ok();
    held->received = true;
    held->day_closed = closed;
    if (held->id == id && held->now == label && held->stop_at == stop_at &&
        held->status == status) {
      return fw::ok();  // a repeated report costs no tray rebuild
    }
    held->id = id;
    held->now = label;
    held->stop_at = std::move(stop_at);
    held->status = std::move(status);
    snapshot = *held;
  }
  return refresh_tray(app, snapshot);
}

void mark_presence_done(fw::App& /*app*/) {
  // The done/undo relay lands with the current-task mirror; until then nothing is current.
}

void undo_presence_done(fw::App& /*app*/) {
  // The done/undo relay lands with the current-task mirror; until then there is nothing to undo.
}

}  // namespace hm
