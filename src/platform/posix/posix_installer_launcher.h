#pragma once

#include "framework/facilities/updater.h"

namespace hm::posix {

// Starts a downloaded ".run" installer: the bytes go into a new file, created with the run bit
// in a new directory below $TMPDIR (or /tmp) that only this user can enter, and the file is
// started with "--passive" "--update" in a session of its own, so it outlives the program.
class PosixInstallerLauncher final : public fw::InstallerLauncherBackend {
 public:
  fw::UpdateTarget target() const override;
  fw::Result<void> start_installer(std::span<const uint8_t> package) override;
};

}  // namespace hm::posix
