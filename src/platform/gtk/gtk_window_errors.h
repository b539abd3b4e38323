#pragma once

#include <string>

#include "framework/result.h"

namespace hm::gtk {

// The errors every operation of a GTK window may answer with.
inline fw::Error window_gone() {
  return fw::Error::make(fw::errc::kWindowGone, "the window has been destroyed");
}

inline fw::Error platform_error(std::string message) {
  return fw::Error::make(fw::errc::kPlatform, std::move(message));
}

}  // namespace hm::gtk
