#pragma once

#include <filesystem>

#include "framework/plugins/window_state_record.h"
#include "framework/result.h"

namespace hm::fw {

// The window-state file, ".window-state.json" in the application-configuration directory.
//
// Format (stable; readers ignore keys they do not know): one JSON object keyed by window label,
// each value an object with exactly these typed members, all required:
//   "width", "height"  inner size in physical pixels, integers 1 .. 4294967295
//   "x", "y"           outer position in physical pixels, integers -2147483648 .. 2147483647
//   "maximized", "fullscreen", "decorated", "visible"   booleans
// e.g. {"main":{"decorated":true,"fullscreen":false,"height":744,"maximized":false,
//               "visible":true,"width":1256,"x":332,"y":148}}
// The geometry is the window's normal (unmaximized) geometry.
//
// Any thread; the caller keeps one writer per file.

// Reads the file. A missing file gives no records. An unreadable file, one that is not JSON
// (a truncated write, say) or whose top level is not an object is an error. An entry that is
// not an object, or lacks a member or has one of the wrong type or range, is left out: that
// window opens as on a first run.
Result<WindowStateMap> read_window_state_file(const std::filesystem::path& path);

// Writes all records, replacing the file whole: the text goes to a temporary file beside it,
// which is then renamed over it, so a reader never sees a partial file. Creates the directory
// when it is missing.
Result<void> write_window_state_file(const std::filesystem::path& path,
                                     const WindowStateMap& records);

}  // namespace hm::fw
