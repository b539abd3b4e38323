#include "stop_alerts/stop_alerts.h"

namespace hm {

void start_stop_alerts(fw::App /*app*/) {
  // The reminder loop lands with the stop-reminder work; no reminder fires until then.
}

void on_notification_activated(fw::App& /*app*/, const std::string& /*action_id*/) {
  // Nothing shows a notification until the stop-reminder work lands.
}

}  // namespace hm
