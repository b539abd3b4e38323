#pragma once

#include <optional>
#include <string>

#include "framework/result.h"

namespace hm::fw {

// The system clipboard's Unicode text. Main thread only. Texts are UTF-8 (NUL bytes allowed) both
// ways: a write of anything else fails with errc::kInvalidArgument and leaves the clipboard as it
// was; a text on the clipboard that is not valid UTF-8 (and cannot be converted) is a failed read
// with errc::kPlatform. A text that it wrote reads back exactly as written.
class ClipboardBackend {
 public:
  virtual ~ClipboardBackend() = default;
  // The clipboard's text, or nothing when it holds no text.
  virtual Result<std::optional<std::string>> read_text() = 0;
  virtual Result<void> write_text(const std::string& text) = 0;
  virtual Result<void> clear() = 0;
};

}  // namespace hm::fw
