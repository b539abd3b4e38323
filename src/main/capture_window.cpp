#include "main/capture_window.h"

namespace hm {

void on_capture_hotkey(fw::App& app, const fw::Shortcut& /*shortcut*/, fw::ShortcutState state) {
  if (state == fw::ShortcutState::kPressed) open_capture_window(app);
}

void open_capture_window(fw::App& /*app*/) {
  // The capture window lands with the capture-window work; until then a press opens nothing.
}

}  // namespace hm
