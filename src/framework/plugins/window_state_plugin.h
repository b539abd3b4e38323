#pragma once

#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "framework/plugin.h"

namespace hm::fw {

// Keeps windows' size, position, maximized and full-screen state, decorations and visibility
// in ".window-state.json" in the application-configuration directory (format in
// window_state_file.h). Windows on the deny list are neither restored nor saved.
//
// - Restore, when a window is created: decorations, inner size and outer position (physical
//   pixels), then maximized and full-screen. A stored position whose title bar would lie on no
//   current monitor is not applied; the window is centred instead. Then, when the record says
//   visible or there is no record for the window, the window is shown and focused. A record
//   that says hidden does not hide a window built visible.
// - Tracking: the normal geometry follows the window's Moved and Resized events while it is
//   neither maximized, full-screen nor minimized, so those states keep the geometry to restore.
//   A destroyed window's last state is kept for the write at exit.
// - Save, when the application exits: every record, written whole through a temporary file.
//   A missing, unreadable or corrupt file counts as empty and is rewritten at exit.
//
// Every hook and event handler runs on the main thread, which alone touches the records.
class WindowStatePlugin final : public Plugin {
 public:
  static constexpr std::string_view kFileName = ".window-state.json";

  explicit WindowStatePlugin(std::vector<std::string> denylist);
  ~WindowStatePlugin() override;

  std::string_view identifier() const override { return "window-state"; }
  Result<void> setup(App& app) override;
  void on_window_created(App& app, Window& window) override;
  void on_exit(App& app) override;

  const std::set<std::string>& denylist() const { return denylist_; }

 private:
  struct Records;

  std::set<std::string> denylist_;
  // Shared with the window event handlers, which may outlive the plugin.
  std::shared_ptr<Records> records_;
};

}  // namespace hm::fw
