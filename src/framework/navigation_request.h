#pragma once

#include <string>

namespace hm::fw {

// A top-level navigation that a page or the user started, as the backend saw it.
struct NavigationRequest {
  enum class Button {
    kNone,  // not started with the mouse
    kPrimary,
    kMiddle,
    kOther,
  };
  std::string url;
  bool link_click = false;        // the user followed a link
  bool opens_new_window = false;  // the page asked for a new window (target="_blank", window.open)
  Button button = Button::kNone;
  bool control = false;
  bool shift = false;
  bool alt = false;
  bool meta = false;

  // A link followed with Ctrl or Shift held, or with the middle button, asks for a new window
  // just as target="_blank" does.
  bool asks_new_window() const;
  // Only a plain primary-button click on a link may go to the system's handler; everything else
  // that asks for a new window is dropped.
  bool may_hand_to_system() const;
};

// What the backend does with a navigation.
enum class NavigationDecision {
  kLoad,            // load it in this view
  kRefuse,          // drop it; the current page stays
  kOpenExternally,  // drop it here and hand the address to the system's handler
};

}  // namespace hm::fw
