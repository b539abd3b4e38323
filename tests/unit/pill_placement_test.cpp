/*
 * Table test of `default_pill_position`: the pill's top-right placement inside a monitor's work
 * area at the monitor's scale. Non-positive, NaN or infinite scales count as 1, and every sum
 * saturates at the int32 limits instead of wrapping.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

#include "pill/pill_placement.h"

namespace hm {
namespace {

constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
constexpr int32_t kMin = std::numeric_limits<int32_t>::min();

struct PlacementRow {
  std::string name;
  fw::PhysicalRect work;
  double scale;
  fw::PhysicalPosition expected;
};

class PillPlacement : public ::testing::TestWithParam<PlacementRow> {};

TEST_P(PillPlacement, TopRightOfTheWorkArea) {
  fw::Monitor monitor;
  monitor.work_area = GetParam().work;
  monitor.bounds = GetParam().work;
  monitor.scale_factor = GetParam().scale;
  EXPECT_EQ(default_pill_position(monitor), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, PillPlacement,
    ::testing::Values(
        PlacementRow{"Scale1", {{0, 0}, {1920, 1040}}, 1.0, {1600, 20}},
        PlacementRow{"FractionalScaleRoundsHalfAway", {{0, 0}, {2560, 1400}}, 1.125, {2199, 23}},
        PlacementRow{"MonitorLeftOfPrimary", {{-1920, 0}, {1920, 1080}}, 1.5, {-480, 30}},
        PlacementRow{"ZeroScaleCountsAsOne", {{0, 0}, {1920, 1040}}, 0.0, {1600, 20}},
        PlacementRow{"NegativeScaleCountsAsOne", {{0, 0}, {1920, 1040}}, -2.0, {1600, 20}},
        PlacementRow{"NanScaleCountsAsOne", {{0, 0}, {1920, 1040}}, std::nan(""), {1600, 20}},
        PlacementRow{"InfiniteScaleCountsAsOne",
                     {{0, 0}, {1920, 1040}},
                     std::numeric_limits<double>::infinity(),
                     {1600, 20}},
        PlacementRow{"RightEdgeSaturatesHigh",
                     {{kMax - 10, kMax - 5}, {4000, 100}},
                     1.0,
                     {kMax - 320, kMax}},
        PlacementRow{"LeftEdgeSaturatesLow", {{kMin, kMin}, {0, 0}}, 1.0, {kMin, kMin + 20}},
        PlacementRow{"HugeScaleSaturatesWidth", {{0, 0}, {1920, 1040}}, 1e12, {1920 - kMax, kMax}}),
    [](const ::testing::TestParamInfo<PlacementRow>& info) { return info.param.name; });

}  // namespace
}  // namespace hm
