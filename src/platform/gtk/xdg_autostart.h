#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "framework/facilities/autostart.h"
#include "framework/image.h"

namespace hm::gtk {

// Start at sign-in through the XDG autostart entry "<config home>/autostart/<app id>.desktop",
// which starts this executable, by its absolute path, with `launch_args`. It counts as enabled
// only when the session would really start this program from it: an entry switched off, or one
// that runs another command or a path this program no longer lives at, reads as disabled, and
// enabling rewrites it. Any thread.
class XdgAutostart final : public fw::AutostartBackend {
 public:
  // The entry's icon: written as a PNG file beside the program's data, named by its path.
  struct Icon {
    std::filesystem::path file;
    fw::RgbaImage image;
  };

  // `argv` is the program's absolute path followed by its launch arguments.
  XdgAutostart(std::filesystem::path entry, std::string name, std::vector<std::string> argv,
               std::optional<Icon> icon = std::nullopt)
      : entry_(std::move(entry)),
        name_(std::move(name)),
        argv_(std::move(argv)),
        icon_(std::move(icon)) {}

  fw::Result<void> enable() override;
  fw::Result<void> disable() override;
  fw::Result<bool> is_enabled() override;

 private:
  bool starts_this_program(const std::vector<std::string>& command) const;
  std::string write_icon() const;

  std::filesystem::path entry_;
  std::string name_;
  std::vector<std::string> argv_;
  std::optional<Icon> icon_;
};

}  // namespace hm::gtk
