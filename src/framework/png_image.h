#pragma once

#include <span>

#include "framework/image.h"
#include "framework/result.h"

namespace hm::fw {

// Decodes a PNG file held in memory into RGBA pixels, rows top down.
Result<RgbaImage> decode_png(std::span<const unsigned char> bytes);

}  // namespace hm::fw
