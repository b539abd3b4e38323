#include "main/page_watchdog.h"

namespace hm {

void note_page_heartbeat(fw::Guarded<PageHeartbeat>& heartbeat, const fw::Clock& clock) {
  const auto now = clock.now();
  auto held = heartbeat.lock();
  if (held.poisoned()) return;
  held->last_heartbeat = now;
}

fw::Result<void> spawn_watchdog(fw::App& /*app*/) {
  // The watchdog thread lands with the page-watchdog work; nothing watches the page until then.
  return fw::ok();
}

void install_process_failed_handler(fw::Window /*main_window*/) {
  // The reload on a failed web process lands with the page-watchdog work.
}

}  // namespace hm
