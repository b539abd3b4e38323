#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "framework/app.h"
#include "framework/weak_app.h"
#include "main/presence.h"

namespace hm {

// A snapshot of the current task; the empty record when it is not registered or its lock is
// poisoned. Any thread.
Presence get_presence(fw::App& app);

// The presence payload {"id","now","stop_at"}: the reply of "get-presence".
fw::Json serialize_presence(const Presence& presence);

// The body of "set-presence". Main thread. Returns the error text of a failed tray refresh.
fw::Result<void> set_presence(fw::App& app, std::optional<int64_t> id,
                              std::optional<std::string> now, std::optional<std::string> stop_at,
                              std::optional<std::string> status, std::optional<bool> day_closed);

// Marks the current task done (tray item and "pill-done"): tells the page in "main"
// ("presence-done"), keeps an undo entry for 10 s and refreshes the tray. The task stays
// current until the page reports another. Main thread.
void mark_presence_done(fw::App& app);

// Undoes the last "done" while its undo entry lasts (tray item). Main thread.
void undo_presence_done(fw::App& app);

// Waits 10 s on the runtime's clock, then ends the undo entry numbered `seq` unless a later
// "done" or an undo ended it first. A task of the async runtime; it does not keep the
// application alive while it waits.
void expire_presence_undo(const fw::WeakApp& app, fw::AsyncRuntime& runtime, uint64_t seq);

}  // namespace hm
