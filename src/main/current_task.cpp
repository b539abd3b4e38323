/*
 * Holds the page's current task in a shared, lock-guarded Presence record and keeps the tray in
 * step with it. Reports from the page enter through set_presence, and the tray's "done" goes
 * through mark_presence_done. A "done" leaves a numbered undo entry. undo_presence_done or a timed
 * expiry task ends that entry, whichever comes first. Every change is copied out under the lock,
 * and the tray is rebuilt from that copy after the lock is released.
 */
#include "main/current_task.h"

#include <chrono>

#include "framework/guarded.h"
#include "framework/weak_app.h"
#include "main/presence_text.h"
#include "main/session_flags.h"
#include "main/tray_menu.h"

namespace hm {
namespace {

// kLabelChars is the limit handed to sanitize_label for the task text. kUndoWindow is how long a
// "done" stays undoable.
constexpr size_t kLabelChars = 60;
constexpr std::chrono::seconds kUndoWindow{10};

}  // namespace

Presence get_presence(fw::App& app) {
  auto* presence = app.try_state<fw::Guarded<Presence>>();
  if (presence == nullptr) return Presence{};
  // A poisoned lock yields no copy, so the caller gets the empty record.
  return presence->copy().value_or(Presence{});
}

fw::Json serialize_presence(const Presence& presence) {
  // Keys go out sorted, which is the payload's order: "id", "now", "stop_at".
  fw::Json json = fw::Json::object();
  // Absent fields are written as JSON null, so the reply always carries all three keys.
  json["id"] = presence.id ? fw::Json(*presence.id) : fw::Json(nullptr);
  json["now"] = presence.now ? fw::Json(*presence.now) : fw::Json(nullptr);
  json["stop_at"] = presence.stop_at ? fw::Json(*presence.stop_at) : fw::Json(nullptr);
  return json;
}

fw::Result<void> set_presence(fw::App& app, std::optional<int64_t> id,
                              std::optional<std::string> now, std::optional<std::string> stop_at,
                              std::optional<std::string> status, std::optional<bool> day_closed) {
  // This flag is what the main window's focus handler waits for before it offers autostart.
  if (auto* flags = app.try_state<SessionFlags>()) flags->presence_reported.exchange(true);

  const std::optional<std::string> label = sanitize_label(now, kLabelChars);
  // Without usable text the id and status are dropped as well. Any other status, including an
  // absent one, becomes "proposed".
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
    // When no guarded record is registered, nothing is stored, but the tray is still built from
    // the new values.
    return refresh_tray(app, Presence{id, label, stop_at, status, std::nullopt, 0, closed, true});
  }
  Presence snapshot;
  {
    auto held = presence->lock();
    if (held.poisoned()) return fw::ok();
    held->received = true;
    // received and day_closed are written even for a repeated report. The comparison below leaves
    // day_closed out, so a change to it alone does not rebuild the tray.
    held->day_closed = closed;
    if (held->id == id && held->now == label && held->stop_at == stop_at &&
        held->status == status) {
      return fw::ok();  // a repeated report costs no tray rebuild
    }
    held->id = id;
    held->now = label;
    held->stop_at = std::move(stop_at);
    held->status = std::move(status);
    // The tray is refreshed from this copy after the lock is released, so the tray build never
    // runs under the lock.
    snapshot = *held;
  }
  return refresh_tray(app, snapshot);
}

void mark_presence_done(fw::App& app) {
  auto* presence = app.try_state<fw::Guarded<Presence>>();
  if (presence == nullptr) return;
  Presence snapshot;
  {
    auto held = presence->lock();
    if (held.poisoned() || !held->id || !held->now) return;
    // done_seq numbers each "done", so each expiry task can tell whether the entry is still its
    // own.
    held->done_seq += 1;
    held->last_done =
        UndoEntry{*held->now, held->status.value_or("proposed"), *held->id, held->done_seq};
    snapshot = *held;
  }
  const int64_t id = snapshot.last_done->id;
  const uint64_t seq = snapshot.last_done->seq;
  fw::drop_error(app.emit_if_window_exists("main", "presence-done", fw::Json{{"id", id}}),
                 "the page learns the task's state from its own next report");
  fw::drop_error(refresh_tray(app, snapshot), "the old menu stays");
  fw::AsyncRuntime& runtime = app.runtime();
  runtime.spawn(
      [weak = fw::WeakApp(app), &runtime, seq] { expire_presence_undo(weak, runtime, seq); });
}

// Example: a "done" at seq 3 and another at seq 4 within ten seconds. The first task wakes, finds
// seq 4, and leaves that entry to the second task. If the wait does not complete, the entry is
// left as it is.
void expire_presence_undo(const fw::WeakApp& weak, fw::AsyncRuntime& runtime, uint64_t seq) {
  if (!runtime.sleep_for(kUndoWindow)) return;
  auto held_app = weak.lock();
  if (!held_app) return;  // the program is ending
  fw::App& app = *held_app;
  auto* presence = app.try_state<fw::Guarded<Presence>>();
  if (presence == nullptr) return;
  Presence snapshot;
  {
    auto held = presence->lock();
    // An entry that a later "done" replaced, or that was undone, is not ours to clear.
    if (held.poisoned() || !held->last_done || held->last_done->seq != seq) return;
    held->last_done.reset();
    snapshot = *held;
  }
  fw::drop_error(refresh_tray(app, snapshot), "the old menu stays");
}

void undo_presence_done(fw::App& app) {
  auto* presence = app.try_state<fw::Guarded<Presence>>();
  if (presence == nullptr) return;
  UndoEntry entry;
  Presence snapshot;
  {
    auto held = presence->lock();
    if (held.poisoned() || !held->last_done) return;
    // Clearing the entry here means a pending expiry task later finds none and does nothing.
    entry = std::move(*held->last_done);
    held->last_done.reset();
    snapshot = *held;
  }
  fw::drop_error(app.emit_if_window_exists("main", "presence-undo",
                                           fw::Json{{"id", entry.id}, {"status", entry.status}}),
                 "the page learns the task's state from its own next report");
  fw::drop_error(refresh_tray(app, snapshot), "the old menu stays");
}

}  // namespace hm
