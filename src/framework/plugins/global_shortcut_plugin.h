#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "framework/facilities/global_shortcut.h"
#include "framework/plugin.h"

namespace hm::fw {

// System-wide shortcuts, added to the running application. Setting it up registers every
// shortcut with the system at once; the first one the system refuses (another program holds
// the combination) fails the setup. The handler runs on the main thread for each press and
// release.
class GlobalShortcutPlugin final : public Plugin {
 public:
  using Handler = std::function<void(App& app, const Shortcut& shortcut, ShortcutState state)>;

  GlobalShortcutPlugin(std::vector<Shortcut> shortcuts, Handler handler)
      : shortcuts_(std::move(shortcuts)),
        handler_(std::make_shared<const Handler>(std::move(handler))) {}

  std::string_view identifier() const override { return "global-shortcut"; }
  Result<void> setup(App& app) override;
  void on_exit(App& app) override;

  const std::vector<Shortcut>& shortcuts() const { return shortcuts_; }

 private:
  std::vector<Shortcut> shortcuts_;
  std::shared_ptr<const Handler> handler_;
  std::unique_ptr<GlobalShortcutBackend> backend_;
};

}  // namespace hm::fw
