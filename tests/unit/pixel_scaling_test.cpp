/*
 * Checks fw's pixel helpers: saturating_round against a table of halves, NaN and values beyond the
 * int32 range, then to_physical and to_logical in both directions for each scale, and the size
 * overload that turns a negative extent into zero.
 */
#include "framework/pixel_scaling.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace hm {
namespace {

struct RoundCase {
  const char* name;
  double value;
  int32_t expected;
};

class SaturatingRound : public ::testing::TestWithParam<RoundCase> {};

TEST_P(SaturatingRound, RoundsHalvesAwayFromZeroAndSaturates) {
  EXPECT_EQ(fw::saturating_round(GetParam().value), GetParam().expected);
}

constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
constexpr int32_t kMin = std::numeric_limits<int32_t>::min();

INSTANTIATE_TEST_SUITE_P(
    Cases, SaturatingRound,
    ::testing::Values(RoundCase{"PositiveHalf", 537.5, 538}, RoundCase{"NegativeHalf", -2.5, -3},
                      RoundCase{"BelowHalf", 1.49, 1}, RoundCase{"NaN", std::nan(""), 0},
                      RoundCase{"TooLarge", 1e12, kMax}, RoundCase{"TooSmall", -1e12, kMin},
                      RoundCase{"Infinite", std::numeric_limits<double>::infinity(), kMax}),
    [](const auto& info) { return std::string(info.param.name); });

struct ScaleCase {
  const char* name;
  double scale;
  double logical;
  int32_t physical;
};

class PixelScaling : public ::testing::TestWithParam<ScaleCase> {};

TEST_P(PixelScaling, ConvertsBothWays) {
  const auto& c = GetParam();
  EXPECT_EQ(fw::to_physical(c.logical, c.scale), c.physical);
  // to_logical returns a whole number, so it is compared with the rounded logical value: in the
  // Fractional row 538 / 1.25 is 430.4, which rounds to 430.
  EXPECT_EQ(fw::to_logical(c.physical, c.scale), fw::saturating_round(c.logical));
}

// In the Fractional row 430 times 1.25 is 537.5, which rounds half away from zero to 538.
INSTANTIATE_TEST_SUITE_P(Cases, PixelScaling,
                         ::testing::Values(ScaleCase{"One", 1.0, 300, 300},
                                           ScaleCase{"Two", 2.0, -960, -1920},
                                           ScaleCase{"Fractional", 1.25, 430, 538},
                                           // An unusable scale counts as 1.
                                           ScaleCase{"Zero", 0.0, 48, 48},
                                           ScaleCase{"Negative", -2.0, 48, 48},
                                           ScaleCase{"NotANumber", std::nan(""), 48, 48}),
                         [](const auto& info) { return std::string(info.param.name); });

// A width of 1068.8 times 1.25 is exactly 1336; the height of -3 comes out as 0 rather than a
// negative extent.
TEST(PixelScalingSize, NegativeLogicalSizeBecomesEmpty) {
  EXPECT_EQ(fw::to_physical(fw::LogicalSize{1068.8, -3}, 1.25), (fw::PhysicalSize{1336, 0}));
}

}  // namespace
}  // namespace hm
