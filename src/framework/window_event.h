#pragma once

#include "framework/geometry.h"

namespace hm::fw {

// An event of one window, delivered on the main thread to its handlers in the order they were
// installed.
struct WindowEvent {
  enum class Kind {
    kCloseRequested,
    kFocused,  // `focused` says gained (true) or lost (false)
    kMoved,    // `position`: the new outer position
    kResized,  // `size`: the new inner size
    kScaleFactorChanged,
    kThemeChanged,
    kDestroyed,
  };
  explicit WindowEvent(Kind k = Kind::kCloseRequested) : kind(k) {}

  Kind kind;
  bool focused = false;
  PhysicalPosition position;
  PhysicalSize size;
  double scale_factor = 1.0;

  // Close requests only: a handler keeps the window open by calling this.
  void prevent_close() { close_prevented_ = true; }
  bool close_prevented() const { return close_prevented_; }

 private:
  bool close_prevented_ = false;
};

}  // namespace hm::fw
