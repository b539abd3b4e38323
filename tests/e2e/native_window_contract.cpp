// The GTK backend's windows and start-at-sign-in entry on a live X display, checked by the
// suites the in-memory doubles pass too. Run by test_native_window.py.
#include "contract/native_window_contract.h"
#include "contract/autostart_contract.h"

#include <gtk/gtk.h>

#include <chrono>
#include <cstdio>

#include "framework/app_context.h"
#include "framework/platform.h"

namespace hm::contract {
namespace {

// One platform for the whole run: GTK and the web context are set up once per process.
fw::Platform& shared_platform() {
  static fw::AppContext context = [] {
    fw::AppContext c;
    c.config.identifier = "com.harrowmint.contract";
    c.config.product_name = "Harrowmint contract";
    return c;
  }();
  static std::unique_ptr<fw::Platform> platform = [] {
    auto made = fw::create_default_platform();
    auto ready = made->init(context);
    if (!ready) {
      std::fprintf(stderr, "native_window_contract: %s\n", ready.error().text().c_str());
      std::exit(77);
    }
    return made;
  }();
  return *platform;
}

struct GtkWindows {
  std::unique_ptr<fw::NativeWindow> create(const fw::WindowConfig& config,
                                           fw::NativeWindowHost& host) {
    auto window = shared_platform().create_window(config, host);
    EXPECT_TRUE(window.ok()) << window.error().text();
    return window ? std::move(window).value() : nullptr;
  }
  // Lets GTK and the X server finish what an operation started.
  void settle() {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(200);
    while (std::chrono::steady_clock::now() < end) {
      while (g_main_context_iteration(nullptr, FALSE)) {
      }
      g_usleep(10'000);
    }
  }
  fw::Platform& platform() { return shared_platform(); }
};

INSTANTIATE_TYPED_TEST_SUITE_P(Gtk, NativeWindowContract, ::testing::Types<GtkWindows>);

// The XDG autostart entry in the session's own configuration folder.
struct GtkSignIn {
  fw::Result<std::unique_ptr<fw::AutostartBackend>> open_autostart() {
    return shared_platform().create_autostart({"--autostart"});
  }
};

INSTANTIATE_TYPED_TEST_SUITE_P(Gtk, AutostartContract, GtkSignIn);

}  // namespace
}  // namespace hm::contract

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  hm::contract::shared_platform();  // ends with 77 without a display
  return RUN_ALL_TESTS();
}
