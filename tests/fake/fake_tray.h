#pragma once

#include <optional>
#include <string>
#include <vector>

#include "fake/fake_event_loop.h"
#include "framework/facilities/tray.h"

namespace hm::fake {

// A tray icon that records what it was given and lets a test choose a menu item.
class FakeTray final : public fw::TrayBackend {
 public:
  FakeTray(fw::TrayConfig config, fw::TrayHost& host, FakeEventLoop& loop)
      : config(std::move(config)), host_(host), loop_(loop) {}

  fw::Result<void> set_menu(const fw::Menu& menu) override;
  fw::Result<void> set_tooltip(const std::string& tooltip) override;
  fw::Result<void> set_title(const std::string& title) override;
  // Replaces the icon at every size, as the platform does.
  fw::Result<void> set_icon(const fw::RgbaImage& icon) override;

  // The user chose `item_id` in the menu. Only an enabled item of the current menu can be
  // chosen; false (and nothing reported) for any other. Called on the main thread, it then runs
  // the loop's pending work, as the real loop would.
  bool choose(const std::string& item_id);

  // Pixels that do not fill the image's stated size, as the platform refuses them.
  static fw::Result<void> check_icon(const fw::RgbaImage& icon);

  fw::TrayConfig config;               // as built, then as changed
  std::vector<std::string> log;        // "set_menu", "set_tooltip", ... in order
  std::optional<fw::Error> fail_next;  // the next operation fails with this error

 private:
  fw::Result<void> record(std::string what);
  fw::TrayHost& host_;
  FakeEventLoop& loop_;
};

}  // namespace hm::fake
