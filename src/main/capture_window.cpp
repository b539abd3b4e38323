/*
 * Opens the quick-capture window: it grabs the selection, stores it as the pending capture, and
 * points one reused window at an address carrying that capture. It then resets the zoom, centres
 * the window on the monitor under the cursor, and shows and focuses it. The window is built on
 * first use and kept afterwards, because its close requests are turned into hides. Zoom is set to
 * 100 % at once and again by a task on the async runtime. Failures are dropped, leaving the window
 * as it stands.
 */
#include "main/capture_window.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <memory>
#include <optional>
#include <utility>

#include "framework/guarded.h"
#include "framework/url.h"
#include "framework/window_config.h"
#include "main/page_revival.h"
#include "main/pending_capture.h"
#include "main/selection_grab.h"

namespace hm {
namespace {

constexpr const char* kLabel = "capture";
constexpr const char* kTitle = "Quick capture \u2014 Harrowmint";
constexpr double kWidth = 440;
constexpr double kHeight = 430;
// The window is built hidden and centred; open_capture_window moves and shows it itself, and
// kWidth and kHeight are reused by place_under_cursor so the computed centre matches this size.
fw::WindowConfig capture_window_config() {
  fw::WindowConfig config;
  config.label = kLabel;
  config.url = fw::WebviewUrl::external(capture_base_url());
  config.title = kTitle;
  config.inner_size = {kWidth, kHeight};
  config.min_inner_size = fw::LogicalSize{400, 280};
  config.decorations = false;
  config.skip_taskbar = true;
  config.visible = false;
  config.resizable = true;
  config.always_on_top = false;
  config.center = true;
  config.zoom_hotkeys_enabled = false;
  return config;
}

// Closing only hides: the window is built once and reused for every capture.
void on_capture_window_event(const std::weak_ptr<fw::WindowCore>& weak, fw::WindowEvent& event) {
  // All other events pass untouched; only a close is cancelled and replaced by a hide.
  if (event.kind != fw::WindowEvent::Kind::kCloseRequested) return;
  event.prevent_close();
  // The core is held weakly, because this handler is stored in the core's own handler list.
  if (auto core = weak.lock()) {
    fw::drop_error(fw::Window(core).hide(), "the window stays open and the close stays cancelled");
  }
}

std::optional<fw::Window> build_capture_window(fw::App& app) {
  // The base address comes only from build settings, so a parse failure ends the process before
  // any window is made.
  if (!fw::parse_url(capture_base_url())) {
    std::fputs("capture URL is valid\n", stderr);
    std::abort();
  }
  auto built = app.create_window(capture_window_config());
  if (!built) {
    fw::drop_error(built, "nothing is shown; the next capture tries again");
    return std::nullopt;
  }
  fw::Window window = std::move(built).value();
  std::weak_ptr<fw::WindowCore> weak = window.core();
  window.on_window_event([weak](fw::WindowEvent& event) { on_capture_window_event(weak, event); });
  // The page reloaded at its address still carries the pending capture.
  revive_page_after_process_failure(window);
  return window;
}

// With no PendingCapture state registered, or a poisoned lock, nothing is stored, and
// capture_context then answers with its empty values.
void store_pending(fw::App& app, const CaptureResult& capture) {
  auto* pending = app.try_state<fw::Guarded<PendingCapture>>();
  if (pending == nullptr) return;
  auto held = pending->lock();
  if (!held.poisoned()) held->capture = capture;
}

// Logical pixels times the scale, rounded half away from zero and saturated to 32 bits.
int32_t scaled(double logical, double scale) {
  // For example, 430 at scale 1.25 is 537.5, which rounds to 538; a NaN product becomes 0.
  const double value = std::round(logical * scale);
  if (std::isnan(value)) return 0;
  if (value >= static_cast<double>(std::numeric_limits<int32_t>::max()))
    return std::numeric_limits<int32_t>::max();
  if (value <= static_cast<double>(std::numeric_limits<int32_t>::min()))
    return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(value);
}

// Offset that centres `inner` in `outer`; 32-bit arithmetic, halves dropped toward zero.
int32_t centred(int32_t start, uint32_t outer, int32_t inner) {
  // The unsigned width is reinterpreted as signed before subtracting, so a window wider than the
  // area gives a negative spare and a start before the area's edge. For example, start 0, width
  // 1920 and inner 550 give 685.
  const auto spare =
      static_cast<int32_t>(static_cast<int64_t>(static_cast<int32_t>(outer)) - inner);
  return static_cast<int32_t>(static_cast<int64_t>(start) + spare / 2);
}

// Centres the window on the work area of the monitor under the cursor, sized as a fresh window
// would be there. Any failure leaves the window where it is.
void place_under_cursor(fw::App& app, fw::Window& window) {
  // Each lookup that fails, or a point with no monitor, returns before anything moves.
  auto cursor = app.cursor_position();
  if (!cursor) return;
  auto monitor = app.monitor_from_point(*cursor);
  if (!monitor || !monitor->has_value()) return;
  const fw::Monitor& m = **monitor;
  // A non-finite or non-positive scale would give a meaningless size, so placement is skipped.
  if (!std::isfinite(m.scale_factor) || m.scale_factor <= 0) return;
  const int32_t w = scaled(kWidth, m.scale_factor);
  const int32_t h = scaled(kHeight, m.scale_factor);
  const fw::PhysicalPosition at{centred(m.work_area.position.x, m.work_area.size.width, w),
                                centred(m.work_area.position.y, m.work_area.size.height, h)};
  fw::drop_error(window.set_position(at), "the window stays where it was");
}

}  // namespace

void reset_capture_zoom(fw::AsyncRuntime& runtime, fw::Window window) {
  // A false result from sleep_for ends the task; a failed set_zoom does not stop the second reset.
  for (auto delay : {std::chrono::milliseconds(350), std::chrono::milliseconds(1200)}) {
    if (!runtime.sleep_for(delay)) return;
    fw::drop_error(window.set_zoom(1.0), "the page keeps its zoom until the next reset");
  }
}

void on_capture_hotkey(fw::App& app, const fw::Shortcut& /*shortcut*/, fw::ShortcutState state) {
  if (state == fw::ShortcutState::kPressed) open_capture_window(app);
}

void open_capture_window(fw::App& app) {
  // A visible capture window is only focused: no new grab is made, so the pending capture and its
  // page stay as they are.
  if (auto shown = app.get_window(kLabel)) {
    // An error reading visibility counts as hidden, so a fresh capture goes ahead.
    if (shown->is_visible().value_or(false)) {
      fw::drop_error(shown->set_focus(), "the window stays shown without the focus");
      return;
    }
  }

  // The capture is stored before navigation, so the page's capture-context request finds it.
  const CaptureResult capture = capture_selection(app);
  store_pending(app, capture);
  const std::string url = capture_url(capture);

  std::optional<fw::Window> window = app.get_window(kLabel);
  // The window is built only when none exists; a failed build ends here with nothing shown, and
  // the stored capture stays pending.
  if (!window) window = build_capture_window(app);
  if (!window) return;

  // An address that does not parse is not navigated to.
  if (fw::parse_url(url)) {
    fw::drop_error(window->navigate(url), "the page stays on its last capture");
  }
  fw::drop_error(window->set_zoom(1.0), "the later resets try again");
  fw::AsyncRuntime* runtime = &app.runtime();
  // The task gets its own copy of the window handle and the runtime pointer, not the app.
  runtime->spawn([runtime, w = *window] { reset_capture_zoom(*runtime, w); });

  // Positioned before show, so the window first appears at its new place.
  place_under_cursor(app, *window);
  fw::drop_error(window->show(), "nothing to show the capture in");
  fw::drop_error(window->set_focus(), "the window is shown without the focus");
}

}  // namespace hm
