#pragma once

#include <memory>
#include <string>
#include <vector>

#include "framework/image.h"
#include "framework/result.h"

namespace hm::fw {

struct MenuItem {
  enum class Kind { kNormal, kCheck, kSeparator };
  Kind kind = Kind::kNormal;
  std::string id;
  std::string text;
  bool enabled = true;
  bool checked = false;  // check items only
  bool operator==(const MenuItem&) const = default;
};

struct Menu {
  std::vector<MenuItem> items;
  bool operator==(const Menu&) const = default;
};

struct TrayConfig {
  std::string id;
  RgbaImage icon;
  std::string tooltip;
  std::string title;
  Menu menu;
  bool menu_on_left_click = true;  // the menu opens on a left click as well as on a right click
  // `icon` at further sizes, for hosts that pick the one nearest to what they draw.
  std::vector<RgbaImage> icon_sizes;
};

// What the tray reports. A backend may call it on any thread; the framework carries each report
// to the main thread, where the program's menu handler runs.
class TrayHost {
 public:
  virtual ~TrayHost() = default;
  virtual void on_menu_item(const std::string& item_id) = 0;
};

// One tray icon of the platform. Main thread only; the framework's Tray handle carries calls
// from other threads. A session without a tray host still gets the icon: it shows once a host
// starts, and again whenever one restarts. Pixels that do not fill an image's stated size are
// refused with "invalid argument".
class TrayBackend {
 public:
  virtual ~TrayBackend() = default;
  virtual Result<void> set_menu(const Menu& menu) = 0;
  virtual Result<void> set_tooltip(const std::string& tooltip) = 0;
  virtual Result<void> set_title(const std::string& title) = 0;
  // Replaces the icon at every size.
  virtual Result<void> set_icon(const RgbaImage& icon) = 0;
};

}  // namespace hm::fw
