/*
 * Records each tray call through the shared call log and keeps whatever a call sets in `config`,
 * so a test can read what the tray shows. A call that record refuses leaves config as it was.
 * choose checks the current menu, reports only a selectable item to the host, and then runs the
 * fake loop's pending work when it is on the main thread.
 */
#include "fake/fake_tray.h"

#include <algorithm>
#include <cstdint>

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
  // The check runs before record, so a malformed icon fails with no log entry and never reaches
  // record.
  if (auto checked = check_icon(icon); !checked) return checked;
  auto r = record("set_icon");
  if (r) {
    config.icon = icon;
    // The sizes given before no longer apply once one icon replaces all of them.
    config.icon_sizes.clear();
  }
  return r;
}

bool FakeTray::choose(const std::string& item_id) {
  const auto& items = config.menu.items;
  const bool can_be_chosen = std::any_of(items.begin(), items.end(), [&](const fw::MenuItem& i) {
    return i.kind != fw::MenuItem::Kind::kSeparator && i.enabled && i.id == item_id;
  });
  if (!can_be_chosen) return false;
  host_.on_menu_item(item_id);
  if (loop_.is_main_thread()) loop_.run_pending();
  return true;
}

fw::Result<void> FakeTray::check_icon(const fw::RgbaImage& icon) {
  // The product is formed in 64 bits. For example, a 16 by 16 icon needs exactly 1024 bytes.
  if (icon.rgba.size() != uint64_t{icon.width} * icon.height * 4) {
    return fw::Error::make(fw::errc::kInvalidArgument, "the tray icon's pixels do not fill it");
  }
  return fw::ok();
}

}  // namespace hm::fake
