#pragma once

#include <memory>
#include <optional>
#include <string>

#include "framework/facilities/foreground_window.h"

namespace hm::fake {

// The window in front, as the test sets it: a title and application, or a failure; whether it is
// a terminal, and the text it has selected where the system keeps one apart from the clipboard.
class FakeForegroundWindow final : public fw::ForegroundWindowBackend {
 public:
  fw::Result<fw::ForegroundWindowInfo> describe() override {
    ++queries;
    return answer;
  }

  bool keyboard_focus_is_ours() override { return focus_ours; }
  fw::Result<std::optional<std::string>> read_front_selection() override {
    ++selection_reads;
    return front_selection;
  }
  bool front_is_terminal() override { return terminal; }

  // The program in front owns the selection kept apart from the clipboard and offers `bytes`;
  // read as the X11 backend reads it: the text when it is UTF-8 (NUL bytes allowed), else a
  // failed read.
  void front_selects(std::string bytes);

  // A query handle as the platform hands it out.
  std::unique_ptr<fw::ForegroundWindowBackend> open_handle();

  fw::Result<fw::ForegroundWindowInfo> answer =
      fw::Error::make(fw::errc::kPlatform, "no window is active");
  int queries = 0;
  bool focus_ours = false;  // typed keys go to one of our own windows
  bool terminal = false;    // the application in front is a terminal
  // As on a system with no selection apart from the clipboard, unless a test says otherwise.
  fw::Result<std::optional<std::string>> front_selection =
      fw::unavailable("a selection apart from the clipboard");
  int selection_reads = 0;
};

}  // namespace hm::fake
