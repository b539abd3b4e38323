/*
 * Starts the application: the facilities and hooks go onto a builder, the generated context is
 * built on its own thread and joined, and then the app is built and its event loop run. Each
 * failure before the loop is printed and returns the fatal status; a hand-over to a running
 * instance returns its own status.
 */
#include "main/run.h"

#include <iostream>
#include <memory>
#include <optional>

#include "config/generated_context.h"
#include "framework/app.h"
#include "framework/plugins/autostart_plugin.h"
#include "framework/plugins/dialog_plugin.h"
#include "framework/plugins/notification_plugin.h"
#include "framework/plugins/opener_plugin.h"
#include "framework/plugins/process_plugin.h"
#include "framework/plugins/single_instance_plugin.h"
#include "framework/plugins/updater_plugin.h"
#include "framework/plugins/window_state_plugin.h"
#include "main/autostart_scan.h"
#include "main/commands.h"
#include "main/second_start.h"
#include "main/setup.h"

namespace hm {

int run_app(fw::Platform& platform, fw::EmbeddedAssetTable assets,
            const std::function<void(int)>& finish) {
  const bool launched_by_autostart = scan_autostart(platform.command_line());

  fw::AppBuilder builder;
  builder.plugin(std::make_unique<fw::SingleInstancePlugin>(focus_main_on_second_instance))
      .plugin(
          std::make_unique<fw::WindowStatePlugin>(std::vector<std::string>{"capture", "now-pill"}))
      .plugin(std::make_unique<fw::AutostartPlugin>(std::vector<std::string>{"--autostart"}))
      .plugin(std::make_unique<fw::DialogPlugin>())
      .plugin(std::make_unique<fw::NotificationPlugin>())
      .plugin(std::make_unique<fw::OpenerPlugin>())
      .plugin(std::make_unique<fw::ProcessPlugin>())
      .plugin(std::make_unique<fw::UpdaterPlugin>());
  builder.setup(
      [launched_by_autostart](fw::App& app) { return setup_app(app, launched_by_autostart); });
  builder.invoke_handler(handle_invoke);

  // The context is built on a thread of its own with a large stack; nothing else is shared.
  std::optional<fw::Result<fw::AppContext>> made;
  // made is written by the thread and read only after the join, which orders the two accesses;
  // assets is captured by copy.
  auto thread = platform.start_thread("app-context", kContextThreadStack, [&made, assets] {
    made.emplace(context_thread_body(assets));
  });
  if (!thread) {
    std::cerr << "failed to spawn thread: unable to create thread with 8MiB stack: "
              << thread.error().message << std::endl;
    return kFatalStatus;
  }
  (*thread)->join();
  // Either the thread never set made, or the context build returned an error; only the second case
  // has a message to print.
  if (!made || !*made) {
    if (made)
      std::cerr << "error while building the application context: " << made->error().message
                << std::endl;
    std::cerr << "failed to create the generated application context" << std::endl;
    return kFatalStatus;
  }

  auto app = builder.build(platform, std::move(*made).value());
  // The hand-over check must come before the generic error branch, or a second start would be
  // reported as a fatal error.
  if (!app && app.error().code == fw::errc::kHandedOver) return kHandedOverStatus;
  if (!app) {
    std::cerr << "error while running the Harrowmint desktop app: " << app.error().message
              << std::endl;
    return kFatalStatus;
  }
  const int status = app->run();
  // finish runs only after the event loop; the early returns above skip it.
  if (finish) finish(status);
  return status;
}

}  // namespace hm
