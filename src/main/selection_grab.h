#pragma once

#include <optional>
#include <string>

#include "framework/app.h"
#include "main/capture_result.h"

namespace hm {

// Copies the text selected in the application in front through the clipboard: notes the window
// in front, saves the clipboard's text, puts a sentinel on the clipboard, simulates Ctrl+C,
// reads the clipboard back and puts the user's text back. Main thread; holds it for the waits
// (380 ms, 730 ms when the copy comes late). Never fails: every failure is folded into the
// result.
CaptureResult capture_selection(fw::App& app);

// Puts the user's clipboard text back after a grab: writes `previous` when there was one;
// otherwise keeps a copied selection (`copied`) on the clipboard, or empties it. Errors are
// dropped.
void restore_clipboard(fw::App& app, const std::optional<std::string>& previous, bool copied);

}  // namespace hm
