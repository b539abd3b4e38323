#pragma once

#include <string>

#include "framework/app.h"

namespace hm {

// Starts the stop-reminder loop on the async runtime.
void start_stop_alerts(fw::App app);

// A notification was activated: brings the main window forward. Any thread (the notification
// facility's own).
void on_notification_activated(fw::App& app, const std::string& action_id);

}  // namespace hm
