#include "framework/plugins/single_instance_plugin.h"

#include <filesystem>
#include <system_error>

#include "framework/app.h"
#include "framework/main_thread.h"
#include "framework/platform.h"

namespace hm::fw {

Result<void> SingleInstancePlugin::setup(App& app) {
  auto backend = app.platform().create_single_instance();
  if (!backend) {
    // Without the facility every start runs on its own; nothing to hand over to.
    drop_error(backend, "single start is unavailable on this system");
    return ok();
  }
  std::error_code ec;
  const std::string cwd = std::filesystem::current_path(ec).string();
  std::weak_ptr<AppCore> weak = app.core();
  auto forwarded = (*backend)->acquire_or_forward(
      app.context().config.identifier, app.platform().command_line(), cwd,
      deliver_on_main<std::vector<std::string>, std::string>(
          app.loop(), [weak, cb = callback_](std::vector<std::string> args, std::string dir) {
            if (auto core = weak.lock()) {
              App handle(core);
              cb(handle, std::move(args), std::move(dir));
            }
          }));
  if (!forwarded) {
    if (forwarded.error().code != errc::kUnavailable) return forwarded.error();
    // No place for the channel here: this start runs on its own.
    drop_error(forwarded, "single start is unavailable on this system");
    return ok();
  }
  if (!*forwarded) {
    return Error::make(errc::kHandedOver, "handed over to the running instance");
  }
  app.manage(std::shared_ptr<SingleInstanceBackend>(std::move(backend).value()));
  return ok();
}

}  // namespace hm::fw
