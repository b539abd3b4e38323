#pragma once

#include <set>
#include <string>
#include <vector>

#include "framework/plugin.h"

namespace hm::fw {

// Keeps windows' size, position, maximized and full-screen state, decorations and visibility
// in ".window-state.json" in the application-configuration directory: restored when a window is
// created, written when the application exits. Windows on the deny list are left alone.
class WindowStatePlugin final : public Plugin {
 public:
  explicit WindowStatePlugin(std::vector<std::string> denylist)
      : denylist_(denylist.begin(), denylist.end()) {}
  std::string_view identifier() const override { return "window-state"; }
  void on_window_created(App& app, Window& window) override;
  void on_exit(App& app) override;

  const std::set<std::string>& denylist() const { return denylist_; }

 private:
  std::set<std::string> denylist_;
};

}  // namespace hm::fw
