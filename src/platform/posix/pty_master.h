#pragma once

#include <cstdint>
#include <optional>

namespace hm::posix {

// Whether the local process `pid` holds the master side of a pseudo-terminal open, as every
// terminal emulator does for the shell it runs: an open file that is /dev/ptmx (or
// /dev/pts/ptmx). Nothing when its open files cannot be listed (no such process, another user's,
// no /proc). Any thread.
std::optional<bool> holds_pty_master(int64_t pid);

}  // namespace hm::posix
