#pragma once

#include <memory>

#include "framework/facilities/clipboard.h"

namespace hm {

// The clipboard handle, created on first use and kept. Managed as
// fw::Guarded<SharedClipboard>; every clipboard access is made while holding that lock.
struct SharedClipboard {
  std::unique_ptr<fw::Clipboard> handle;
};

}  // namespace hm
