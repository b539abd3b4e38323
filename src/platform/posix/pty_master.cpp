#include "platform/posix/pty_master.h"

#include <filesystem>
#include <string>
#include <system_error>

namespace hm::posix {

std::optional<bool> holds_pty_master(int64_t pid) {
  if (pid <= 0) return std::nullopt;
  std::error_code error;
  std::filesystem::directory_iterator files("/proc/" + std::to_string(pid) + "/fd", error);
  if (error) return std::nullopt;
  for (const auto& file : files) {
    std::error_code unreadable;
    const auto target = std::filesystem::read_symlink(file.path(), unreadable);
    // A file closed while the list is read is simply not there.
    if (unreadable) continue;
    if (target == "/dev/ptmx" || target == "/dev/pts/ptmx") return true;
  }
  return false;
}

}  // namespace hm::posix
