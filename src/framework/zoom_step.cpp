#include "framework/zoom_step.h"

#include <algorithm>
#include <array>
#include <iterator>

namespace hm::fw {
namespace {

constexpr std::array<double, 15> kZoomLevels = {0.3, 0.5,  0.67, 0.8, 0.9, 1.0, 1.1, 1.25,
                                                1.5, 1.75, 2.0,  2.5, 3.0, 4.0, 5.0};
// The engine hands back a level that may differ from the one set in the last bits.
constexpr double kSlack = 1e-6;

}  // namespace

double next_zoom_level(double current, ZoomStep step) {
  switch (step) {
    case ZoomStep::kIn: {
      auto it = std::upper_bound(kZoomLevels.begin(), kZoomLevels.end(), current + kSlack);
      return it == kZoomLevels.end() ? kZoomLevels.back() : *it;
    }
    case ZoomStep::kOut: {
      auto it = std::lower_bound(kZoomLevels.begin(), kZoomLevels.end(), current - kSlack);
      return it == kZoomLevels.begin() ? kZoomLevels.front() : *std::prev(it);
    }
    case ZoomStep::kReset:
      break;
  }
  return 1.0;
}

}  // namespace hm::fw
