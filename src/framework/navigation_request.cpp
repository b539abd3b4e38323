/*
 * Decides from a navigation's flags whether it asks for a new window and whether the system may
 * open it.
 */
#include "framework/navigation_request.h"

namespace hm::fw {

bool NavigationRequest::asks_new_window() const {
  return opens_new_window || (link_click && (control || shift || button == Button::kMiddle));
}

bool NavigationRequest::may_hand_to_system() const {
  return asks_new_window() && link_click && button == Button::kPrimary && !alt && !meta;
}

}  // namespace hm::fw
