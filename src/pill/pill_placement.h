#pragma once

#include "framework/geometry.h"

namespace hm {

// Where a pill without a saved position goes: its right edge 20 logical pixels left of the work
// area's right edge, its top 20 logical pixels below the work area's top. 32-bit arithmetic that
// saturates at the type's limits; an unusable scale factor counts as 1.0.
fw::PhysicalPosition default_pill_position(const fw::Monitor& monitor);

}  // namespace hm
