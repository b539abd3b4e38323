/*
 * Parameterised tests drive one window on the in-memory platform through two sets of rules: zoom
 * keys that step along a fixed ladder of levels, and the argument checks on window calls. Each
 * fixture builds an app with no plugins, creates the window labelled main, keeps a pointer to its
 * fake and clears that fake's log. Each case therefore sees only its own backend calls. Zoom rows
 * set the fake's level directly, press a key and read the level back. Argument rows run one call,
 * then check both its result and whether anything reached the log.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <optional>

#include "fake/fake_platform.h"
#include "framework/app.h"

namespace hm {
namespace {

// One window on the in-memory backend, so each rule is seen as the framework applies it.
class WindowRules {
 protected:
  void create_window() {
    auto built = fw::AppBuilder().build(platform, fw::AppContext{});
    ASSERT_TRUE(built.ok());
    app.emplace(*built);
    fw::WindowConfig config;
    config.label = "main";
    ASSERT_TRUE(app->create_window(config).ok());
    // The fake is looked up by the same label the config gave. Its log is cleared after creation
    // so that calls made while building the window are not counted against a test.
    fake = platform.window("main");
    fake->log.clear();
  }

  fake::FakePlatform platform;
  std::optional<fw::App> app;
  fake::FakeWindow* fake = nullptr;
};

struct ZoomCase {
  const char* name;
  double current;
  fw::ZoomStep step;
  double expected;
};

class ZoomKeys : public WindowRules, public ::testing::TestWithParam<ZoomCase> {
 protected:
  void SetUp() override { create_window(); }
};

TEST_P(ZoomKeys, StepAlongTheLadder) {
  const auto& c = GetParam();
  fake->zoom_factor = c.current;
  fake->press_zoom(c.step);
  EXPECT_DOUBLE_EQ(fake->zoom_factor, c.expected);
}

using Step = fw::ZoomStep;

INSTANTIATE_TEST_SUITE_P(
    Cases, ZoomKeys,
    ::testing::Values(ZoomCase{"InFromActualSize", 1.0, Step::kIn, 1.1},
                      ZoomCase{"OutFromActualSize", 1.0, Step::kOut, 0.9},
                      ZoomCase{"ResetFromLarge", 2.5, Step::kReset, 1.0},
                      ZoomCase{"InStaysAtTheTop", 5.0, Step::kIn, 5.0},
                      ZoomCase{"OutStaysAtTheBottom", 0.3, Step::kOut, 0.3},
                      // The engine hands back a level a hair off the one that was set.
                      ZoomCase{"InFromARungReadBackHigh", 1.1000001, Step::kIn, 1.25},
                      ZoomCase{"OutFromARungReadBackLow", 1.0999999, Step::kOut, 1.0},
                      ZoomCase{"InBetweenRungs", 1.2, Step::kIn, 1.25},
                      ZoomCase{"OutBetweenRungs", 1.2, Step::kOut, 1.1},
                      ZoomCase{"OutFromAboveTheLadder", 7.0, Step::kOut, 5.0},
                      ZoomCase{"InFromBelowTheLadder", 0.1, Step::kIn, 0.3}),
    [](const auto& info) { return std::string(info.param.name); });

struct ArgumentCase {
  const char* name;
  // Each row's call gets a handle to the main window and returns that window call's result as it
  // is.
  std::function<fw::Result<void>(fw::Window&)> call;
  bool valid;
};

// Arguments are checked before the backend is asked; a refused call reaches no backend.
class WindowArguments : public WindowRules, public ::testing::TestWithParam<ArgumentCase> {
 protected:
  void SetUp() override { create_window(); }
};

// A valid call must make exactly one backend call. That single log entry is how the test knows the
// argument check let it through.
TEST_P(WindowArguments, InvalidOnesNeverReachTheBackend) {
  const auto& c = GetParam();
  fw::Window window = *app->get_window("main");
  const fw::Result<void> result = c.call(window);
  if (c.valid) {
    EXPECT_TRUE(result.ok()) << result.error().message;
    EXPECT_EQ(fake->log.size(), 1u);
  } else {
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error().code, fw::errc::kInvalidArgument);
    EXPECT_TRUE(fake->log.empty());
  }
}

fw::Result<void> zoom(fw::Window& w, double factor) {
  return w.set_zoom(factor);
}
fw::Result<void> resize(fw::Window& w, uint32_t width, uint32_t height) {
  return w.set_inner_size({width, height});
}

constexpr double kNan = std::numeric_limits<double>::quiet_NaN();
constexpr double kInfinity = std::numeric_limits<double>::infinity();

// 0.01 lies below the key ladder's lowest rung of 0.3, yet it is accepted here. Among these rows,
// the refused ones are an empty URL, zero, negative, NaN and infinite zoom factors, and sizes with
// a zero side.
INSTANTIATE_TEST_SUITE_P(
    Cases, WindowArguments,
    ::testing::Values(
        ArgumentCase{"Navigate", [](fw::Window& w) { return w.navigate("https://example.org/"); },
                     true},
        ArgumentCase{"NavigateNowhere", [](fw::Window& w) { return w.navigate(""); }, false},
        ArgumentCase{"ZoomSmall", [](fw::Window& w) { return zoom(w, 0.01); }, true},
        ArgumentCase{"ZoomZero", [](fw::Window& w) { return zoom(w, 0); }, false},
        ArgumentCase{"ZoomNegative", [](fw::Window& w) { return zoom(w, -1); }, false},
        ArgumentCase{"ZoomNotANumber", [](fw::Window& w) { return zoom(w, kNan); }, false},
        ArgumentCase{"ZoomInfinite", [](fw::Window& w) { return zoom(w, kInfinity); }, false},
        ArgumentCase{"ResizeToOnePixel", [](fw::Window& w) { return resize(w, 1, 1); }, true},
        ArgumentCase{"ResizeToNoWidth", [](fw::Window& w) { return resize(w, 0, 600); }, false},
        ArgumentCase{"ResizeToNoHeight", [](fw::Window& w) { return resize(w, 800, 0); }, false}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace hm
