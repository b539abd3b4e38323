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

}  // namespace hm::fw
