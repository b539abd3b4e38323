#pragma once

#include "framework/app.h"
#include "main/capture_result.h"

namespace hm {

// Copies the text selected in the application in front through the clipboard. Main thread;
// never fails: every failure is folded into the result.
CaptureResult capture_selection(fw::App& app);

}  // namespace hm
