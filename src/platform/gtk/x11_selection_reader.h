#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "framework/result.h"

struct _XDisplay;  // Xlib's Display, kept out of this header with Xlib's macros

namespace hm::gtk {

// Reads a selection from another program on a connection of its own, waiting for the answer
// without running GTK's main loop: no window event, shortcut or command is handled in between, as
// the callers that hold the event loop expect. Large texts arrive in parts (INCR). Must not be
// asked for a selection that this process owns: the owner could not answer while we wait.
class X11SelectionReader {
 public:
  // Fails when the display cannot be opened.
  static fw::Result<std::unique_ptr<X11SelectionReader>> open(const std::string& display_name);
  ~X11SelectionReader();

  X11SelectionReader(const X11SelectionReader&) = delete;
  X11SelectionReader& operator=(const X11SelectionReader&) = delete;

  using Deadline = std::chrono::steady_clock::time_point;

  // The selection's bytes as `target`; nothing when it has no owner or the owner refuses the
  // target. Fails when the whole answer, all its parts included, has not come by `deadline`.
  fw::Result<std::optional<std::string>> read(const char* selection, const char* target,
                                              Deadline deadline);
  // The selection's text as UTF-8: UTF8_STRING by its length (NUL bytes survive), else Latin-1
  // STRING converted; nothing when it has no owner or the owner offers neither. Fails as read()
  // does, and when the text is not valid UTF-8 or cannot be converted (errc::kPlatform).
  fw::Result<std::optional<std::string>> read_text(const char* selection, Deadline deadline);

 private:
  explicit X11SelectionReader(_XDisplay* display);
  // The rest of an answer sent in parts to `window`.
  fw::Result<std::string> read_increments(unsigned long window, Deadline deadline);

  _XDisplay* display_;
  unsigned long property_;  // where the owner puts its answer
};

}  // namespace hm::gtk
