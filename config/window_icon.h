#pragma once

#include "framework/image.h"
#include "framework/result.h"

namespace hm {

// The default window icon: the bundled application icon decoded to RGBA.
fw::Result<fw::RgbaImage> load_default_window_icon();

}  // namespace hm
