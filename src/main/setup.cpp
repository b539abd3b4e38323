/*
 * Runs the one-time setup in a fixed order. It registers shared states with app.manage, creates
 * the main window, installs its handlers and the watchdog, then adds the capture shortcut, the
 * tray, the pill, notification listening and stop alerts, and starts an update check. Each
 * fallible step returns its error at once, so a failure leaves every later step undone. The
 * handlers installed here hold the application and the window weakly and do nothing once either is
 * gone.
 */
#include "main/setup.h"

#include <memory>
#include <string>
#include <vector>

#include "framework/file_replace.h"
#include "framework/guarded.h"
#include "framework/plugins/global_shortcut_plugin.h"
#include "framework/plugins/notification_plugin.h"
#include "framework/weak_app.h"
#include "main/background_update.h"
#include "main/capture_window.h"
#include "main/current_task.h"
#include "main/desktop_prefs.h"
#include "main/last_capture.h"
#include "main/main_window.h"
#include "main/offline_notice.h"
#include "main/page_heartbeat.h"
#include "main/page_watchdog.h"
#include "main/pending_capture.h"
#include "main/presence.h"
#include "main/session_flags.h"
#include "main/shared_clipboard.h"
#include "main/tray_menu.h"
#include "pill/now_pill.h"
#include "stop_alerts/stop_alert_flag.h"
#include "stop_alerts/stop_alerts.h"

namespace hm {
namespace {

// Parsed by add_capture_shortcut; a string the parser rejects fails the whole setup. The tray's
// capture item spells out the same keys in its label.
constexpr const char* kCaptureAccelerator = "CommandOrControl+Shift+F";

// The main window's handlers, bound without owning the window or the application.
void install_main_window_handler(fw::Window& window, const fw::App& app) {
  // Weak handles keep the window's own handlers from keeping the window or the application alive.
  const fw::WeakApp weak_app(app);
  const std::weak_ptr<fw::WindowCore> weak_window = window.core();
  window.on_window_event([weak_app, weak_window](fw::WindowEvent& event) {
    auto live_app = weak_app.lock();
    auto core = weak_window.lock();
    // An event that arrives after either one is gone is dropped.
    if (!live_app || !core) return;
    fw::Window live_window(std::move(core));
    on_main_window_event(live_window, *live_app, event);
  });
  window.on_load_failed([weak_app, weak_window](const std::string& url, fw::LoadFailure failure) {
    auto live_app = weak_app.lock();
    auto core = weak_window.lock();
    // With the application or the window gone, the failure gets false and no notice is shown.
    if (!live_app || !core) return false;
    return show_offline_notice_on_failed_load(*live_app, fw::Window(std::move(core)), url, failure);
  });
}

fw::Result<void> add_capture_shortcut(fw::App& app) {
  auto shortcut = fw::parse_accelerator(kCaptureAccelerator);
  // A parse failure is returned as is, before any plugin is added.
  if (!shortcut) return shortcut.error();
  // A single shortcut; every press calls on_capture_hotkey.
  return app.add_plugin(std::make_unique<fw::GlobalShortcutPlugin>(
      std::vector<fw::Shortcut>{*shortcut}, on_capture_hotkey));
}

fw::Result<void> build_main_tray(fw::App& app) {
  // One snapshot feeds the menu, the tooltip and the title, so all three show the same task.
  const Presence snapshot = get_presence(app);
  auto menu = build_tray_menu(app, snapshot);
  if (!menu) return menu.error();
  std::string tooltip = tray_tooltip_text(snapshot.now, snapshot.stop_at);
  std::string title = tray_title_text(snapshot.now, snapshot.stop_at);
  const auto& icon = app.context().default_window_icon;
  // Without a default icon no tray is built and setup fails with errc::kSetup.
  if (!icon) {
    return fw::Error::make(fw::errc::kSetup,
                           "the default window icon is expected in the application "
                           "configuration, but it has none");
  }
  fw::TrayConfig config{kTrayId,
                        *icon,
                        std::move(tooltip),
                        std::move(title),
                        std::move(menu).value(),
                        /*menu_on_left_click=*/true,
                        app.context().window_icons};
  // The menu's clicks go to on_tray_menu_event; a build failure is returned.
  auto tray = app.build_tray(std::move(config), on_tray_menu_event);
  if (!tray) return tray.error();
  return fw::ok();
}

fw::Result<void> listen_to_notifications(fw::App& app) {
  // Fails when no notification facility has been registered with the application.
  auto notifications = app.state<fw::NotificationFacility>();
  if (!notifications) return notifications.error();
  const fw::WeakApp weak(app);
  (*notifications)->add_activation_listener([weak](const std::string& action_id) {
    // Activations after the application is gone are ignored.
    if (auto live = weak.lock()) on_notification_activated(*live, action_id);
  });
  return fw::ok();
}

}  // namespace

fw::Result<void> setup_app(fw::App& setup_handle, bool launched_by_autostart) {
  fw::App app = setup_handle;
  // A run killed while it saved left its temporary file behind; nothing else clears it.
  if (const auto prefs = prefs_path(app)) fw::remove_stale_temporary_files(*prefs);

  app.manage(fw::Guarded<Presence>());
  app.manage(SessionFlags());

  // The first-run size comes from the primary monitor's size.
  const fw::LogicalSize size = first_run_inner_size(app.primary_monitor());
  auto main = app.create_window(main_window_config(size, launched_by_autostart));
  if (!main) return main.error();
  // Hiding happens after creation, because the window may already be visible by then.
  if (launched_by_autostart) {
    // The window-state persistence may have shown it while it was created.
    fw::drop_error(main->hide(), "a start at sign-in then shows the window; nothing breaks");
  }

  // The heartbeat state is registered before the handler and the watchdog that come after it.
  app.manage(fw::Guarded<PageHeartbeat>());
  if (auto window = app.get_window("main")) install_process_failed_handler(app, *window);
  // A watchdog that cannot be spawned fails setup.
  if (auto spawned = spawn_watchdog(app); !spawned) return spawned;

  app.manage(fw::Guarded<LastCapture>());
  app.manage(fw::Guarded<PendingCapture>());
  app.manage(SharedClipboard());
  app.manage(fw::Guarded<StopAlertFlag>());

  // Skipped when no window has the label "main".
  if (auto window = app.get_window("main")) install_main_window_handler(*window, app);

  if (auto added = add_capture_shortcut(app); !added) return added;
  if (auto built = build_main_tray(app); !built) return built;

  // The pill is restored after the tray exists.
  restore_pill_at_startup(app);
  if (auto listening = listen_to_notifications(app); !listening) return listening;
  start_stop_alerts(app);
  // The update check runs on the async runtime; setup returns without waiting for it.
  app.runtime().spawn([&runtime = app.runtime(), weak = fw::WeakApp(app)] {
    check_for_update_at_start(runtime, weak);
  });
  return fw::ok();
}

}  // namespace hm
