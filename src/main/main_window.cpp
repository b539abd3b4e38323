/*
 * Works out the main window's first-run size from the primary monitor and builds its window
 * configuration. It also handles two window events. A close request only hides the window. A focus
 * event, once the page has reported a task, offers autostart a single time.
 */
#include "main/main_window.h"

#include <algorithm>
#include <cmath>

#include "main/session_flags.h"
#include "main/sign_in_offer.h"

namespace hm {
namespace {

constexpr fw::LogicalSize kFallbackSize{1280, 800};
constexpr fw::LogicalSize kMinSize{600, 480};
constexpr fw::LogicalSize kMaxSize{1280, 800};
constexpr double kWidthMargin = 24;
constexpr double kHeightMargin = 56;

}  // namespace

fw::LogicalSize first_run_inner_size(const fw::Result<std::optional<fw::Monitor>>& primary) {
  // A failed monitor query, no primary monitor, or an unusable scale factor all give the fallback
  // size.
  if (!primary || !primary->has_value()) return kFallbackSize;
  const fw::Monitor& monitor = **primary;
  const double scale = monitor.scale_factor;
  if (!std::isfinite(scale) || !(scale > 0)) return kFallbackSize;
  // Example: a 1920x1040 work area at scale 1.5 gives 1280 - 24 = 1256 wide and about 693.3 - 56 =
  // 637.3 high. Both values fall within the clamps and are kept.
  const double width = static_cast<double>(monitor.work_area.size.width) / scale - kWidthMargin;
  const double height = static_cast<double>(monitor.work_area.size.height) / scale - kHeightMargin;
  return fw::LogicalSize{std::min(std::max(width, kMinSize.width), kMaxSize.width),
                         std::min(std::max(height, kMinSize.height), kMaxSize.height)};
}

fw::WindowConfig main_window_config(fw::LogicalSize inner_size, bool launched_by_autostart) {
  fw::WindowConfig config;
  config.label = "main";
  config.url = fw::WebviewUrl::app("index.html");
  config.title = "Harrowmint";
  config.inner_size = inner_size;
  config.min_inner_size = kMinSize;
  config.resizable = true;
  config.decorations = true;
  config.center = true;
  // A launch by autostart opens the window hidden.
  config.visible = !launched_by_autostart;
  config.focus = true;
  config.zoom_hotkeys_enabled = true;
  return config;
}

void on_main_window_event(fw::Window& window, fw::App& app, fw::WindowEvent& event) {
  switch (event.kind) {
    case fw::WindowEvent::Kind::kCloseRequested:
      // The main window is never closed while the program runs; the tray brings it back.
      event.prevent_close();
      fw::drop_error(window.hide(), "the window stays open and the close stays cancelled");
      break;
    case fw::WindowEvent::Kind::kFocused: {
      if (!event.focused) break;
      auto* flags = app.try_state<SessionFlags>();
      // autostart_prompted is swapped to true, so ask_autostart_once runs at most once while these
      // flags last.
      if (flags == nullptr || !flags->presence_reported.load()) break;
      if (!flags->autostart_prompted.exchange(true)) ask_autostart_once(app);
      break;
    }
    default:
      break;
  }
}

}  // namespace hm
