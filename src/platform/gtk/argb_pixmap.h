#pragma once

#include <cstdint>
#include <vector>

#include "framework/image.h"
#include "framework/result.h"

namespace hm::gtk {

// An icon as the StatusNotifierItem protocol carries it: ARGB32 pixels in network byte order,
// so each pixel is the bytes A, R, G, B.
struct ArgbPixmap {
  int32_t width = 0;
  int32_t height = 0;
  std::vector<uint8_t> argb;
  bool operator==(const ArgbPixmap&) const = default;
};

// Fails when the pixel data does not match the image's size.
fw::Result<ArgbPixmap> argb_pixmap_from_rgba(const fw::RgbaImage& image);

}  // namespace hm::gtk
