#pragma once

namespace hm::fw {

// A page-zoom change asked for by the zoom keys or Ctrl with the wheel.
enum class ZoomStep {
  kIn,
  kOut,
  kReset,
};

// The zoom level that `step` leads to from `current`: the next level up or down on one fixed
// ladder (30 % to 500 %), or 100 % for a reset. A level between two rungs steps to the nearer
// rung in the step's direction.
double next_zoom_level(double current, ZoomStep step);

}  // namespace hm::fw
