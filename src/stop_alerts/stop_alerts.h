#pragma once

#include <string>

#include "framework/app.h"

namespace hm {

// Starts the stop-reminder loop on the async runtime: a check at once, then every 30 s, missed
// ticks caught up at once. It runs as long as the application.
void start_stop_alerts(fw::App app);

// One check: shows the 30-minute or the stop reminder when the switch is on, the page reported
// a valid stop time, the local time is in that reminder's window and it has not fired on this
// local date. Records the firing in the preferences before showing. Any thread.
void check_stop_alerts(fw::App& app);

// A notification was activated: brings the main window forward, and after a stop reminder asks
// its page to close the day ("open-shutdown"). Any thread (the Linux backend: the main thread).
void on_notification_activated(fw::App& app, const std::string& action_id);

}  // namespace hm
