#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "framework/facilities/autostart.h"

namespace hm::gtk {

// Start at sign-in through the XDG autostart entry "<config home>/autostart/<app id>.desktop",
// which starts this executable, by its absolute path, with `launch_args`. Any thread.
class XdgAutostart final : public fw::AutostartBackend {
 public:
  XdgAutostart(std::filesystem::path entry, std::string name, std::vector<std::string> argv)
      : entry_(std::move(entry)), name_(std::move(name)), argv_(std::move(argv)) {}

  fw::Result<void> enable() override;
  fw::Result<void> disable() override;
  fw::Result<bool> is_enabled() override;

 private:
  std::filesystem::path entry_;
  std::string name_;
  std::vector<std::string> argv_;
};

}  // namespace hm::gtk
