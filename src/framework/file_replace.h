#pragma once

#include <filesystem>
#include <string_view>

#include "framework/result.h"

namespace hm::fw {

// Both are implemented by the platform layer (src/platform/posix on Linux).

// Replaces the whole content of the file at `path` with `contents` so that a crash, a full disk
// or a failed write never leaves half a file: the text goes to a new temporary file in the same
// directory, is flushed to the disk and is then renamed over `path`. On failure the old file is
// left as it was and the temporary file is removed. The directory must exist. Any thread;
// concurrent calls on one path each leave one whole version.
Result<void> replace_file_contents(const std::filesystem::path& path, std::string_view contents);

// Removes the temporary files that replacements of `path` left behind when their process was
// killed between writing and renaming: only names of the form replace_file_contents makes, for
// this one file, that are regular files and whose writing process no longer runs. Best effort:
// what cannot be read or removed stays for the next call. Call it at start, before this process
// writes `path`; any thread.
void remove_stale_temporary_files(const std::filesystem::path& path);

}  // namespace hm::fw
