#pragma once

#include <optional>
#include <string>

#include "framework/geometry.h"

namespace hm::fw {

// What a web view first loads: a path of the embedded assets ("index.html"), or an address.
struct WebviewUrl {
  enum class Kind { kApp, kExternal };
  Kind kind = Kind::kApp;
  std::string value;

  static WebviewUrl app(std::string path) { return {Kind::kApp, std::move(path)}; }
  static WebviewUrl external(std::string url) { return {Kind::kExternal, std::move(url)}; }
  bool operator==(const WebviewUrl&) const = default;
};

// Settings of a window with its web view. Sizes are logical pixels, positions physical pixels.
struct WindowConfig {
  std::string label;
  WebviewUrl url;
  std::string title;
  LogicalSize inner_size{800, 600};
  std::optional<LogicalSize> min_inner_size;
  bool resizable = true;
  bool decorations = true;
  bool skip_taskbar = false;
  bool always_on_top = false;
  bool center = false;
  bool visible = true;
  bool focus = true;  // takes the keyboard focus when shown
  bool zoom_hotkeys_enabled = false;
  std::optional<PhysicalPosition> position;

  bool operator==(const WindowConfig&) const = default;
};

}  // namespace hm::fw
