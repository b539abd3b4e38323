#pragma once

#include <span>
#include <string>

#include "framework/image.h"
#include "framework/result.h"

namespace hm::fw {

// Decodes a PNG file held in memory into RGBA pixels, rows top down.
Result<RgbaImage> decode_png(std::span<const unsigned char> bytes);

// The PNG file of `image`, for a desktop that reads icons from files.
Result<std::string> encode_png(const RgbaImage& image);

}  // namespace hm::fw
