#include "framework/plugins/window_state_plugin.h"

#include "framework/app.h"

namespace hm::fw {

// Persistence lands with the window-state work; until then windows open at their built size.
void WindowStatePlugin::on_window_created(App& /*app*/, Window& /*window*/) {}
void WindowStatePlugin::on_exit(App& /*app*/) {}

}  // namespace hm::fw
