#pragma once

#include <optional>
#include <string>

#include "framework/app.h"
#include "main/capture_result.h"

namespace hm {

// Takes the text selected in the application in front. Where the system keeps a selection apart
// from the clipboard and that application owns it, that text is read, with no key press and the
// clipboard untouched. Otherwise a terminal (where Ctrl+C interrupts) gives no selection, and any
// other application is asked through the clipboard: notes the window in front, saves the
// clipboard's text, puts a sentinel on the clipboard, simulates Ctrl+C, reads the clipboard back
// and puts the user's text back. Main thread; holds it for the waits (380 ms on the clipboard
// road, 730 ms when the copy comes late; up to 1 s for an owner slow to send its selection).
// Never fails: every failure is folded into the result.
CaptureResult capture_selection(fw::App& app);

// Puts the user's clipboard text back after a grab: writes `previous` when there was one;
// otherwise keeps a copied selection (`copied`) on the clipboard, or empties it. Errors are
// dropped.
void restore_clipboard(fw::App& app, const std::optional<std::string>& previous, bool copied);

}  // namespace hm
