#pragma once

#include <string>
#include <vector>

namespace hm {

// True when some argument is exactly "--autostart" (the program's own name included).
bool scan_autostart(const std::vector<std::string>& args);

}  // namespace hm
