#pragma once

// What every NativeWindow backend does alike, as one typed suite: instantiated on the in-memory
// window in the unit tests and on the GTK window under Xvfb. A `Backend` type gives
//   std::unique_ptr<fw::NativeWindow> create(const fw::WindowConfig&, fw::NativeWindowHost&);
//   void settle();  // lets the platform finish what the last operation started
//   fw::Platform& platform();  // makes the windows the program gets (through the framework)
// and is default-constructible; one is made per test. The cases named "Window..." check the
// framework's window over the backend, as the program has it.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "framework/native_window.h"
#include "framework/platform.h"
#include "framework/window.h"
#include "framework/window_config.h"

namespace hm::contract {

// Keeps what the backend reports.
class RecordingHost final : public fw::NativeWindowHost {
 public:
  void on_window_event(fw::WindowEvent& event) override { events.push_back(event.kind); }
  void on_page_call(fw::PageCall /*call*/) override {}
  void on_page_committed(const std::string& url) override { committed.push_back(url); }
  void on_web_process_failed(const fw::WebProcessFailure& /*failure*/) override {}

  std::vector<fw::WindowEvent::Kind> events;
  std::vector<std::string> committed;
};

template <class Backend>
class NativeWindowContract : public ::testing::Test {
 protected:
  static fw::WindowConfig hidden_window() {
    fw::WindowConfig config;
    config.label = "contract";
    config.title = "Contract";
    config.visible = false;
    config.inner_size = {640, 480};
    config.url = fw::WebviewUrl{fw::WebviewUrl::Kind::kApp, "/contract.html"};
    return config;
  }

  std::unique_ptr<fw::NativeWindow> create(const fw::WindowConfig& config = hidden_window()) {
    auto window = backend.create(config, host);
    EXPECT_TRUE(window);
    return window;
  }

  // The framework's window over this backend; its moves are kept in `moves`.
  fw::Window open(const fw::WindowConfig& config = hidden_window()) {
    fw::Platform& platform = backend.platform();
    auto core =
        std::make_shared<fw::WindowCore>(config.label, platform.event_loop(),
                                         platform.local_origin(), std::weak_ptr<fw::WindowOwner>());
    auto built = fw::build_native_window(platform, core, config);
    EXPECT_TRUE(built.ok()) << (built ? "" : built.error().text());
    fw::Window window(core);
    window.on_window_event([this](fw::WindowEvent& event) {
      if (event.kind == fw::WindowEvent::Kind::kMoved) moves.push_back(event.position);
    });
    cores_.push_back(core);
    return window;
  }

  Backend backend;
  RecordingHost host;
  std::vector<fw::PhysicalPosition> moves;

 private:
  std::vector<std::shared_ptr<fw::WindowCore>> cores_;  // dropped before the backend
};

TYPED_TEST_SUITE_P(NativeWindowContract);

TYPED_TEST_P(NativeWindowContract, ShowAndHideAreWhatIsVisibleSays) {
  auto window = this->create();
  ASSERT_TRUE(window);
  EXPECT_EQ(window->is_visible().value_or(true), false);
  ASSERT_TRUE(window->show().ok());
  this->backend.settle();
  EXPECT_EQ(window->is_visible().value_or(false), true);
  ASSERT_TRUE(window->hide().ok());
  this->backend.settle();
  EXPECT_EQ(window->is_visible().value_or(true), false);
}

TYPED_TEST_P(NativeWindowContract, DecorationsReadBack) {
  auto config = TestFixture::hidden_window();
  config.decorations = false;
  auto window = this->create(config);
  ASSERT_TRUE(window);
  EXPECT_EQ(window->is_decorated().value_or(true), false);
  ASSERT_TRUE(window->set_decorations(true).ok());
  EXPECT_EQ(window->is_decorated().value_or(false), true);
}

// The size asked for at creation and later is the inner size read back, in physical pixels.
TYPED_TEST_P(NativeWindowContract, InnerSizeReadsBack) {
  auto window = this->create();
  ASSERT_TRUE(window);
  const double scale = window->scale_factor().value_or(0);
  ASSERT_GT(scale, 0);
  auto physical = [scale](uint32_t logical) {
    return static_cast<uint32_t>(logical * scale + 0.5);
  };
  EXPECT_EQ(window->inner_size().value_or(fw::PhysicalSize{}),
            (fw::PhysicalSize{physical(640), physical(480)}));
  ASSERT_TRUE(window->set_inner_size({physical(800), physical(600)}).ok());
  this->backend.settle();
  EXPECT_EQ(window->inner_size().value_or(fw::PhysicalSize{}),
            (fw::PhysicalSize{physical(800), physical(600)}));
}

// A page of the program's own is addressed under the local origin, with one slash.
TYPED_TEST_P(NativeWindowContract, StartsAtTheLocalPageAndNavigates) {
  auto window = this->create();
  ASSERT_TRUE(window);
  EXPECT_EQ(window->url().value_or(""), "harrowmint://localhost/contract.html");
  ASSERT_TRUE(window->navigate("harrowmint://localhost/other.html").ok());
  EXPECT_EQ(window->url().value_or(""), "harrowmint://localhost/other.html");
}

TYPED_TEST_P(NativeWindowContract, ZoomReadsBack) {
  auto window = this->create();
  ASSERT_TRUE(window);
  EXPECT_DOUBLE_EQ(window->zoom().value_or(0), 1.0);
  ASSERT_TRUE(window->set_zoom(1.5).ok());
  EXPECT_DOUBLE_EQ(window->zoom().value_or(0), 1.5);
}

// A drag starts from a press that is still held; without one there is nothing to drag, and the
// backend says so rather than doing nothing.
TYPED_TEST_P(NativeWindowContract, DraggingWithoutAHeldButtonIsAnError) {
  auto window = this->create();
  ASSERT_TRUE(window);
  ASSERT_TRUE(window->show().ok());
  this->backend.settle();
  EXPECT_FALSE(window->start_dragging().ok());
}

TYPED_TEST_P(NativeWindowContract, DroppingTheWindowReportsNothing) {
  auto window = this->create();
  ASSERT_TRUE(window);
  ASSERT_TRUE(window->show().ok());
  this->backend.settle();
  this->host.events.clear();
  window.reset();
  this->backend.settle();
  EXPECT_TRUE(this->host.events.empty());
}

// Built visible, a window appears only after its creator's turn, at the size and place given
// in that turn: shown first, it would appear at its built size and then jump.
TYPED_TEST_P(NativeWindowContract, WindowBuiltVisibleIsShownAfterItsCreatorPlacedIt) {
  auto config = TestFixture::hidden_window();
  config.visible = true;
  fw::Window window = this->open(config);
  ASSERT_NE(window.core()->native(), nullptr);
  EXPECT_EQ(window.is_visible().value_or(false), true) << "asked for visible, it counts as shown";
  EXPECT_EQ(window.core()->native()->is_visible().value_or(true), false)
      << "on screen before its creator had its turn";
  const double scale = window.scale_factor().value_or(1);
  const fw::PhysicalSize size{static_cast<uint32_t>(720 * scale),
                              static_cast<uint32_t>(520 * scale)};
  ASSERT_TRUE(window.set_inner_size(size).ok());
  ASSERT_TRUE(window.set_position({140, 110}).ok());
  EXPECT_TRUE(this->moves.empty()) << "a window not yet shown reported a move";
  this->backend.settle();
  EXPECT_EQ(window.core()->native()->is_visible().value_or(false), true);
  EXPECT_EQ(window.inner_size().value_or(fw::PhysicalSize{}), size);
}

// A window hidden has no place a user saw: moving it reports nothing, so nothing stores it.
// Once shown, a move is reported.
TYPED_TEST_P(NativeWindowContract, WindowReportsMovesOnlyWhileOnScreen) {
  fw::Window window = this->open();
  ASSERT_TRUE(window.set_position({200, 150}).ok());
  this->backend.settle();
  EXPECT_TRUE(this->moves.empty()) << "a hidden window reported a move";
  ASSERT_TRUE(window.show().ok());
  this->backend.settle();
  this->moves.clear();
  ASSERT_TRUE(window.set_position({260, 190}).ok());
  this->backend.settle();
  EXPECT_FALSE(this->moves.empty()) << "a window on screen was moved without a report";
}

// A position beyond the display's coordinates is refused, not wrapped to another place (X11's
// 16 bits would put 40000 at -25536), and the window stays where it was.
TYPED_TEST_P(NativeWindowContract, WindowRefusesPositionsBeyondTheDisplaysCoordinates) {
  fw::Window window = this->open();
  ASSERT_TRUE(window.set_position({120, 90}).ok());
  this->backend.settle();
  const auto before = window.outer_position();
  ASSERT_TRUE(before.ok());
  const fw::CoordinateRange range = window.core()->native()->coordinate_range();
  struct Row {
    const char* name;
    fw::PhysicalPosition position;
  };
  const Row rows[] = {
      {"x beyond 16 bits", {40000, 90}},
      {"y beyond 16 bits", {120, -40000}},
      {"one past the last", {range.max == INT32_MAX ? range.max : range.max + 1, 90}},
      {"one before the first", {120, range.min == INT32_MIN ? range.min : range.min - 1}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    if (range.contains(row.position)) continue;  // a display that addresses it takes it
    EXPECT_FALSE(window.set_position(row.position).ok());
    this->backend.settle();
    EXPECT_EQ(window.outer_position().value_or(fw::PhysicalPosition{}), *before);
  }
}

// Asked for at creation, such a position is not applied either: the window goes where a new
// one goes.
TYPED_TEST_P(NativeWindowContract, WindowBuiltBeyondTheDisplaysCoordinatesIsNotPlacedThere) {
  auto config = TestFixture::hidden_window();
  config.position = fw::PhysicalPosition{40000, 40000};
  fw::Window window = this->open(config);
  ASSERT_NE(window.core()->native(), nullptr);
  if (window.core()->native()->coordinate_range().contains(*config.position)) return;
  this->backend.settle();
  const auto at = window.outer_position();
  ASSERT_TRUE(at.ok());
  EXPECT_NE(*at, (fw::PhysicalPosition{-25536, -25536})) << "wrapped around";
  EXPECT_TRUE(window.core()->native()->coordinate_range().contains(*at));
}

REGISTER_TYPED_TEST_SUITE_P(NativeWindowContract, ShowAndHideAreWhatIsVisibleSays,
                            DecorationsReadBack, InnerSizeReadsBack,
                            StartsAtTheLocalPageAndNavigates, ZoomReadsBack,
                            DraggingWithoutAHeldButtonIsAnError, DroppingTheWindowReportsNothing,
                            WindowBuiltVisibleIsShownAfterItsCreatorPlacedIt,
                            WindowReportsMovesOnlyWhileOnScreen,
                            WindowRefusesPositionsBeyondTheDisplaysCoordinates,
                            WindowBuiltBeyondTheDisplaysCoordinatesIsNotPlacedThere);

}  // namespace hm::contract
