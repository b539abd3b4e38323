/*
 * Computes where a new pill goes, in physical pixels. The logical width and margin are scaled by
 * the monitor's factor. Their sum is subtracted from the work area's right edge, and the margin is
 * added to the work area's top. Each sum is widened to 64 bits and clamped to the int32 range.
 */
#include "pill/pill_placement.h"

#include <cstdint>
#include <limits>

#include "framework/pixel_scaling.h"

namespace hm {
namespace {

constexpr double kPillWidth = 300;
constexpr double kMargin = 20;

// Clamps to the int32 range instead of wrapping.
int32_t saturate(int64_t value) {
  if (value > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
  if (value < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(value);
}

int32_t add(int32_t a, int64_t b) {
  return saturate(static_cast<int64_t>(a) + b);
}

}  // namespace

fw::PhysicalPosition default_pill_position(const fw::Monitor& monitor) {
  const double scale = fw::usable_scale(monitor.scale_factor);
  const int32_t width = fw::saturating_round(kPillWidth * scale);
  const int32_t margin = fw::saturating_round(kMargin * scale);
  const fw::PhysicalRect& work = monitor.work_area;
  const int32_t right = add(work.position.x, saturate(work.size.width));
  // For example, a work area at x 0 that is 1920 wide, with scale 1.5, gives width 450 and margin
  // 30, so x = 1920 − 480 = 1440.
  const int32_t x = add(right, -static_cast<int64_t>(add(width, margin)));
  const int32_t y = add(work.position.y, margin);
  return {x, y};
}

}  // namespace hm
