#include "stop_alerts/stop_alerts.h"

#include <chrono>
#include <cstdio>
#include <optional>

#include "framework/guarded.h"
#include "framework/plugins/notification_plugin.h"
#include "framework/weak_app.h"
#include "main/current_task.h"
#include "main/desktop_prefs.h"
#include "main/presence_text.h"
#include "stop_alerts/stop_alert_flag.h"

namespace hm {
namespace {

constexpr std::chrono::seconds kCheckPeriod{30};
constexpr int kLeadFrom = 30;  // the 30-minute reminder's window, minutes before the stop
constexpr int kLeadTo = 15;
constexpr int kStopWindow = 15;  // the stop reminder's window, minutes after the stop

// The stop time's minute of the day, for exactly "HH:MM" of a valid time.
std::optional<int> stop_minute(const std::optional<std::string>& text) {
  if (!text || text->size() != 5 || (*text)[2] != ':') return std::nullopt;
  for (size_t i : {0, 1, 3, 4}) {
    if ((*text)[i] < '0' || (*text)[i] > '9') return std::nullopt;
  }
  const int hour = ((*text)[0] - '0') * 10 + ((*text)[1] - '0');
  const int minute = ((*text)[3] - '0') * 10 + ((*text)[4] - '0');
  if (hour >= 24 || minute >= 60) return std::nullopt;
  return hour * 60 + minute;
}

std::string date_text(const fw::LocalTime& t) {
  char text[16];
  std::snprintf(text, sizeof text, "%04d-%02u-%02u", t.year, t.month, t.day);
  return text;
}

void stop_alerts_loop(const fw::WeakApp& weak, fw::AsyncRuntime& runtime) {
  fw::Interval interval(runtime, kCheckPeriod);
  while (interval.tick()) {
    auto app = weak.lock();
    if (!app) return;
    check_stop_alerts(*app);
  }
}

}  // namespace

void start_stop_alerts(fw::App app) {
  // The loop holds no handle between checks, so it never keeps the application alive.
  const fw::WeakApp weak(app);
  fw::AsyncRuntime& runtime = app.runtime();
  runtime.spawn([weak, &runtime] { stop_alerts_loop(weak, runtime); });
}

void check_stop_alerts(fw::App& app) {
  if (!load_prefs(app).stop_reminders_enabled) return;
  const Presence snapshot = get_presence(app);
  if (!snapshot.received || snapshot.day_closed) return;
  const auto stop = stop_minute(snapshot.stop_at);
  if (!stop) return;

  const fw::LocalTime local = app.clock().local_now();
  const int current = static_cast<int>(local.hour * 60 + local.minute);
  const std::string today = date_text(local);

  const DesktopPrefs prefs = load_prefs(app);
  const bool same_day = prefs.stop_alerts_day && *prefs.stop_alerts_day == today;
  const bool fired_30m = same_day && prefs.stop_alerts_fired_30m;
  const bool fired_stop = same_day && prefs.stop_alerts_fired_stop;

  // The windows do not wrap past midnight.
  bool is_stop = false;
  if (*stop <= current && current <= *stop + kStopWindow && !fired_stop) {
    is_stop = true;
  } else if (*stop >= kLeadFrom && !fired_30m && *stop - kLeadFrom <= current &&
             current <= *stop - kLeadTo) {
    is_stop = false;
  } else {
    return;
  }

  prefs_change::RecordStopAlerts record{today, fired_30m, fired_stop};
  (is_stop ? record.fired_stop : record.fired_30m) = true;
  // Recorded before showing: a reminder that cannot be shown still counts as fired. A failed
  // save is dropped inside update_prefs, and the reminder comes again at the next check.
  update_prefs(app, record);

  std::string title;
  std::string body;
  if (is_stop) {
    title = "Time to stop";
    body = format_stop_time(snapshot.stop_at).value_or(*snapshot.stop_at) +
           ". Close the day when you're ready.";
  } else {
    title = "30 minutes to your stop";
    body = snapshot.now && !snapshot.now->empty() ? *snapshot.now : "Time to start wrapping up.";
  }

  if (auto* flag = app.try_state<fw::Guarded<StopAlertFlag>>()) {
    auto held = flag->lock();
    if (!held.poisoned()) held->stop = is_stop;
  }

  if (auto notifications = app.state<fw::NotificationFacility>()) {
    fw::drop_error((*notifications)->show(title, body),
                   "the reminder counts as fired; the user can still see the task");
  }
}

void on_notification_activated(fw::App& app, const std::string& action_id) {
  auto main = app.get_window("main");
  if (!main) return;
  fw::drop_error(main->show(), "the next request may still bring the window forward");
  fw::drop_error(main->unminimize(), "the next request may still bring the window forward");
  fw::drop_error(main->set_focus(), "the window is shown even without the focus");

  if (action_id != "tap") return;
  auto* flag = app.try_state<fw::Guarded<StopAlertFlag>>();
  if (flag == nullptr) return;
  const auto last = flag->copy();
  if (!last || last->stop != true) return;
  fw::drop_error(app.emit("open-shutdown", nullptr), "the page may open the view itself");
}

}  // namespace hm
