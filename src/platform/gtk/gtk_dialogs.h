#pragma once

#include "framework/facilities/dialogs.h"

namespace hm::gtk {

// Message boxes as GTK dialogs: the program's icon beside the text, in a window that can be
// moved and closed but not minimised, maximised or resized. The dialog lives on the main thread
// like every widget; it is not modal, so the event loop goes on while it is open.
class GtkDialogs final : public fw::DialogBackend {
 public:
  fw::Result<void> ask_yes_no(const fw::YesNoQuestion& question,
                              std::function<void(bool yes)> on_answer) override;
};

}  // namespace hm::gtk
