#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "framework/geometry.h"

namespace hm::fw {

// What is kept of one window between runs. The geometry is the window's normal (restore)
// geometry: a maximized, full-screen or minimized window keeps the size and place it had before.
struct WindowStateRecord {
  PhysicalSize size;          // inner size
  PhysicalPosition position;  // outer position
  bool maximized = false;
  bool fullscreen = false;
  bool decorated = true;
  bool visible = true;

  bool operator==(const WindowStateRecord&) const = default;
};

// Records by window label.
using WindowStateMap = std::map<std::string, WindowStateRecord>;

}  // namespace hm::fw
