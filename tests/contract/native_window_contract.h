#pragma once

// What every NativeWindow backend does alike, as one typed suite: instantiated on the in-memory
// window in the unit tests and on the GTK window under Xvfb. A `Backend` type gives
//   std::unique_ptr<fw::NativeWindow> create(const fw::WindowConfig&, fw::NativeWindowHost&);
//   void settle();  // lets the platform finish what the last operation started
// and is default-constructible; one is made per test.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "framework/native_window.h"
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

  Backend backend;
  RecordingHost host;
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

REGISTER_TYPED_TEST_SUITE_P(NativeWindowContract, ShowAndHideAreWhatIsVisibleSays,
                            DecorationsReadBack, InnerSizeReadsBack,
                            StartsAtTheLocalPageAndNavigates, ZoomReadsBack,
                            DraggingWithoutAHeldButtonIsAnError, DroppingTheWindowReportsNothing);

}  // namespace hm::contract
