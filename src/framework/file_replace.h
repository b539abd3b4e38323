#pragma once

#include <filesystem>
#include <string_view>

#include "framework/result.h"

namespace hm::fw {

// Replaces the whole content of the file at `path` with `contents` so that a crash, a full disk
// or a failed write never leaves half a file: the text goes to a new temporary file in the same
// directory, is flushed to the disk and is then renamed over `path`. On failure the old file is
// left as it was and the temporary file is removed. The directory must exist. Any thread;
// concurrent calls on one path each leave one whole version.
//
// Implemented by the platform layer (src/platform/posix on Linux).
Result<void> replace_file_contents(const std::filesystem::path& path, std::string_view contents);

}  // namespace hm::fw
