#include "fake/fake_tray.h"

#include "fake/call_log.h"

namespace hm::fake {

fw::Result<void> FakeTray::record(std::string what) {
  return record_call(log, fail_next, std::move(what));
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
