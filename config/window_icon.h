#pragma once

#include <vector>

#include "framework/image.h"
#include "framework/result.h"

namespace hm {

// The size of the default window icon.
inline constexpr uint32_t kDefaultWindowIconSize = 128;

// The bundled application icon decoded to RGBA at every size it is drawn at, smallest first;
// fails when one of them cannot be decoded.
fw::Result<std::vector<fw::RgbaImage>> load_window_icons();

}  // namespace hm
