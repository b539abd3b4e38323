#pragma once

#include <cstdint>
#include <span>

#include "framework/result.h"
#include "framework/update/release_manifest.h"

namespace hm::fw {

// Hands a verified installer over to the system. Any thread.
class InstallerLauncherBackend {
 public:
  virtual ~InstallerLauncherBackend() = default;
  // Which feed entries this system can install.
  virtual UpdateTarget target() const = 0;
  // Writes `package` to a new private file and starts it unattended, detached from this
  // process so that it outlives it. Success means the installer was started.
  virtual Result<void> start_installer(std::span<const uint8_t> package) = 0;
};

}  // namespace hm::fw
