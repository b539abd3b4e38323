/*
 * Converts between logical and physical pixels through one saturating rounding step, after
 * replacing an unusable scale with 1.0, so no result overflows int32_t or depends on a NaN,
 * infinite, zero or negative scale.
 */
#include "framework/pixel_scaling.h"

#include <cmath>
#include <limits>

namespace hm::fw {

int32_t saturating_round(double value) {
  if (std::isnan(value)) return 0;
  const double rounded = std::round(value);  // halves away from zero
  // The range checks come before the cast so an out-of-range double never reaches the conversion;
  // e.g. 3e9 gives INT32_MAX.
  if (rounded >= static_cast<double>(std::numeric_limits<int32_t>::max())) {
    return std::numeric_limits<int32_t>::max();
  }
  if (rounded <= static_cast<double>(std::numeric_limits<int32_t>::min())) {
    return std::numeric_limits<int32_t>::min();
  }
  return static_cast<int32_t>(rounded);
}

double usable_scale(double scale) {
  return std::isfinite(scale) && scale > 0 ? scale : 1.0;
}

int32_t to_physical(double logical, double scale) {
  return saturating_round(logical * usable_scale(scale));
}

int32_t to_logical(int32_t physical, double scale) {
  return saturating_round(static_cast<double>(physical) / usable_scale(scale));
}

uint32_t to_physical_extent(double logical, double scale) {
  const int32_t v = to_physical(logical, scale);
  // Negative extents clamp to 0: -5 logical at scale 2 rounds to -10, which becomes 0.
  return v < 0 ? 0u : static_cast<uint32_t>(v);
}

PhysicalSize to_physical(LogicalSize size, double scale) {
  return PhysicalSize{to_physical_extent(size.width, scale),
                      to_physical_extent(size.height, scale)};
}

}  // namespace hm::fw
