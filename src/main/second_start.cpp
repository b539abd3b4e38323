/*
 * Shows "main" and then focuses it; when that window is missing the call does nothing, and a
 * failing step does not stop the next.
 */
#include "main/second_start.h"

namespace hm {

void focus_main_on_second_instance(fw::App& app, std::vector<std::string> /*args*/,
                                   std::string /*cwd*/) {
  auto main = app.get_window("main");
  if (!main) return;
  drop_error(main->show(), "nothing to do when the main window cannot be shown");
  drop_error(main->set_focus(), "focus is a courtesy");
}

}  // namespace hm
