/*
 * Turns an RGBA tray icon into an ArgbPixmap by moving each pixel's alpha byte from last to first.
 * The buffer length and both sides are checked first, so a mismatched image becomes an
 * errc::kInvalidArgument error.
 */
#include "platform/gtk/argb_pixmap.h"

#include <limits>
#include <string>

namespace hm::gtk {

fw::Result<ArgbPixmap> argb_pixmap_from_rgba(const fw::RgbaImage& image) {
  constexpr uint64_t kMaxSide = std::numeric_limits<int32_t>::max();
  // The product is computed in 64 bits so it cannot overflow; a 2 × 3 image needs 24 bytes.
  const uint64_t expected = uint64_t{image.width} * image.height * 4;
  if (image.width > kMaxSide || image.height > kMaxSide || image.rgba.size() != expected) {
    return fw::Error::make(fw::errc::kInvalidArgument,
                           "the tray icon has " + std::to_string(image.rgba.size()) +
                               " bytes of pixels for " + std::to_string(image.width) + " x " +
                               std::to_string(image.height));
  }
  ArgbPixmap pixmap;
  pixmap.width = static_cast<int32_t>(image.width);
  pixmap.height = static_cast<int32_t>(image.height);
  pixmap.argb.resize(image.rgba.size());
  for (size_t i = 0; i < image.rgba.size(); i += 4) {
    // R, G, B, A at i..i+3 become A, R, G, B.
    pixmap.argb[i] = image.rgba[i + 3];
    pixmap.argb[i + 1] = image.rgba[i];
    pixmap.argb[i + 2] = image.rgba[i + 1];
    pixmap.argb[i + 3] = image.rgba[i + 2];
  }
  return pixmap;
}

}  // namespace hm::gtk
