#pragma once

#include <string>
#include <vector>

#include "framework/result.h"

namespace hm::fw {

// Starts a downloaded, verified installer. Any thread.
class InstallerLauncher {
 public:
  virtual ~InstallerLauncher() = default;
  virtual Result<void> launch(const std::string& installer_path,
                              const std::vector<std::string>& args) = 0;
};

}  // namespace hm::fw
