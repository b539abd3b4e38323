/*
 * Looks for an exact "--autostart" entry anywhere in the arguments.
 */
#include "main/autostart_scan.h"

#include <algorithm>

namespace hm {

bool scan_autostart(const std::vector<std::string>& args) {
  return std::find(args.begin(), args.end(), "--autostart") != args.end();
}

}  // namespace hm
