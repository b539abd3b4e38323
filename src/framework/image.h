#pragma once

#include <cstdint>
#include <vector>

namespace hm::fw {

// Pixels as RGBA bytes, rows top down.
struct RgbaImage {
  uint32_t width = 0;
  uint32_t height = 0;
  std::vector<uint8_t> rgba;  // width * height * 4 bytes
  bool operator==(const RgbaImage&) const = default;
};

// Of the same icon at several sizes, the smallest at least `side` pixels wide, else the largest;
// null for none. Scaling down stays sharp, scaling up blurs.
inline const RgbaImage* icon_for_size(const std::vector<RgbaImage>& sizes, uint32_t side) {
  const RgbaImage* best = nullptr;
  for (const auto& image : sizes) {
    if (best == nullptr) {
      best = &image;
    } else if (best->width < side ? image.width > best->width
                                  : image.width >= side && image.width < best->width) {
      best = &image;
    }
  }
  return best;
}

}  // namespace hm::fw
