#pragma once

#include <string>
#include <vector>

#include "framework/app.h"

namespace hm {

// A second start handed over its command line: show the main window and give it the focus,
// whatever the arguments. A minimized main window stays minimized.
void focus_main_on_second_instance(fw::App& app, std::vector<std::string> args, std::string cwd);

}  // namespace hm
