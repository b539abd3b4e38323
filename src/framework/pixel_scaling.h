#pragma once

#include <cstdint>

#include "framework/geometry.h"

namespace hm::fw {

// Conversions between logical and physical pixels. Every backend rounds through these, so a
// position written and read back lands on the same pixel everywhere.

// `value` rounded to the nearest integer, halves away from zero, saturated at the limits of
// int32_t; NaN gives 0.
int32_t saturating_round(double value);

// `scale` when it is finite and greater than 0, else 1.0.
double usable_scale(double scale);

int32_t to_physical(double logical, double scale);
int32_t to_logical(int32_t physical, double scale);
// Sizes never go below 0.
PhysicalSize to_physical(LogicalSize size, double scale);
uint32_t to_physical_extent(double logical, double scale);

}  // namespace hm::fw
