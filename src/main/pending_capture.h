#pragma once

#include <optional>

#include "main/capture_result.h"

namespace hm {

// A copy of the latest grab made by the capture window, read by "capture-context". Managed as
// fw::Guarded<PendingCapture>.
struct PendingCapture {
  std::optional<CaptureResult> capture;
};

}  // namespace hm
