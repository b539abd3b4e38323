#pragma once

#include <optional>
#include <string>

#include "framework/result.h"

namespace hm::fw {

struct ForegroundWindowInfo {
  std::string title;
  std::string app_name;
};

// The window in front of the user. Main thread only; each call asks the system anew.
class ForegroundWindowBackend {
 public:
  virtual ~ForegroundWindowBackend() = default;
  virtual Result<ForegroundWindowInfo> describe() = 0;
  // True when typed keys now go to a window of this program; false when they go elsewhere or
  // that cannot be told.
  virtual bool keyboard_focus_is_ours() = 0;
  // The text that the application in front has selected, where the system keeps a selection
  // apart from the clipboard (X11's PRIMARY): taken without a key press and without touching the
  // clipboard. Nothing when nobody, this program or an application other than the one in front
  // owns that selection, or the owner offers no text. Fails with "unavailable" where the system
  // keeps no such selection, and otherwise when the owner has not sent valid UTF-8 text within
  // one second (the wait holds the calling thread).
  virtual Result<std::optional<std::string>> read_front_selection() = 0;
  // True when the application in front is a terminal, where Ctrl+C interrupts the running
  // program instead of copying; false when it is not or that cannot be told.
  virtual bool front_is_terminal() = 0;
};

}  // namespace hm::fw
