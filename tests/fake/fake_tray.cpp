#include "fake/fake_tray.h"

namespace hm::fake {

fw::Result<void> FakeTray::record(std::string what) {
  if (fail_next) {
    fw::Error e = *fail_next;
    fail_next.reset();
    log.push_back(what + " (failed)");
    return e;
  }
  log.push_back(std::move(what));
  return fw::ok();
}

fw::Result<void> FakeTray::set_menu(const fw::Menu& menu) {
  auto r = record("set_menu");
  if (r) config.menu = menu;
  return r;
}

fw::Result<void> FakeTray::set_tooltip(const std::string& tooltip) {
  auto r = record("set_tooltip");
  if (r) config.tooltip = tooltip;
  return r;
}

fw::Result<void> FakeTray::set_title(const std::string& title) {
  auto r = record("set_title");
  if (r) config.title = title;
  return r;
}

fw::Result<void> FakeTray::set_icon(const fw::RgbaImage& icon) {
  auto r = record("set_icon");
  if (r) config.icon = icon;
  return r;
}

}  // namespace hm::fake
