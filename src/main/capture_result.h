#pragma once

#include <optional>
#include <string>

#include "framework/result.h"

namespace hm {

// The outcome of one selection grab.
struct CaptureResult {
  std::optional<std::string> text;  // the copied selection, whole; none when nothing was copied
  bool truncated = false;           // text has more than 2,000 characters
  std::string source_app;           // at most 200 characters; "" when unknown
  std::string source_title;         // at most 200 characters; "" when unknown
  bool had_selection = false;       // text is present
  bool duplicate = false;           // text equals the previous grab's text
  bool operator==(const CaptureResult&) const = default;
};

// The reply of "capture-selection" as compact JSON text, keys in this order: "text",
// "truncated", "sourceApp", "sourceTitle", "hadSelection", "duplicate". The order matters to
// readers of the text, so it is written by hand rather than through the sorted JSON object.
fw::Result<std::string> serialize_capture_result(CaptureResult result);

}  // namespace hm
