/*
 * Plain value types for window and display geometry: logical sizes in doubles, physical positions
 * as signed 32-bit pixels, sizes as unsigned ones, and rectangles and monitors built from them.
 * Every type compares member by member through its defaulted equality.
 */
#pragma once

#include <cstdint>
#include <string>

namespace hm::fw {

struct LogicalSize {
  double width = 0;
  double height = 0;
  bool operator==(const LogicalSize&) const = default;
};

struct PhysicalPosition {
  int32_t x = 0;
  int32_t y = 0;
  bool operator==(const PhysicalPosition&) const = default;
};

struct PhysicalSize {
  uint32_t width = 0;
  uint32_t height = 0;
  bool operator==(const PhysicalSize&) const = default;
};

// The window positions a display can address, both ends included, on each axis alike.
struct CoordinateRange {
  int32_t min = INT32_MIN;
  int32_t max = INT32_MAX;
  bool operator==(const CoordinateRange&) const = default;
  bool contains(PhysicalPosition p) const {
    return p.x >= min && p.x <= max && p.y >= min && p.y <= max;
  }
};

struct PhysicalRect {
  PhysicalPosition position;
  PhysicalSize size;
  bool operator==(const PhysicalRect&) const = default;
  bool contains(PhysicalPosition p) const {
    // Left and top edges count as inside, right and bottom edges as outside. The sums widen to 64
    // bits because an int32 position plus a uint32 size can pass INT32_MAX: for x = 2147483640 and
    // width 20, the right edge 2147483660 stays exact.
    return p.x >= position.x && p.y >= position.y &&
           static_cast<int64_t>(p.x) < static_cast<int64_t>(position.x) + size.width &&
           static_cast<int64_t>(p.y) < static_cast<int64_t>(position.y) + size.height;
  }
};

struct Monitor {
  std::string name;
  PhysicalRect bounds;
  PhysicalRect work_area;
  double scale_factor = 1.0;
  bool operator==(const Monitor&) const = default;
};

}  // namespace hm::fw
