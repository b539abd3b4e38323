#pragma once

#include <string>

#include "framework/command.h"
#include "framework/geometry.h"
#include "framework/navigation_request.h"
#include "framework/result.h"
#include "framework/web_process_failure.h"
#include "framework/window_event.h"
#include "framework/zoom_step.h"

namespace hm::fw {

// How a top-level load ended without its page.
enum class LoadFailure {
  // Stopped on purpose: another navigation took its place, the page or the user stopped it, or
  // the program's own navigation policy refused it. Not a failure to show.
  kCancelled,
  // The address could not be loaded: connection refused, name not resolved, transport errors.
  kFailed,
};

// What a backend reports about one window. Implemented by the framework; every call comes on
// the main thread.
class NativeWindowHost {
 public:
  virtual ~NativeWindowHost() = default;
  virtual void on_window_event(WindowEvent& event) = 0;
  // A command call from the window's top-level document. Calls from subframes never arrive here.
  virtual void on_page_call(PageCall call) = 0;
  // A new top-level document committed at `url`; listeners of the previous one are gone.
  virtual void on_page_committed(const std::string& url) = 0;
  // A process of the web engine behind this view failed.
  virtual void on_web_process_failed(const WebProcessFailure& failure) = 0;
  // A top-level load of `url` ended without its page. True when the host shows something else
  // in its place, so the backend shows no error page of its own.
  virtual bool on_load_failed(const std::string& /*url*/, LoadFailure /*failure*/) { return false; }
  // What to do with a top-level navigation or a request for a new window. Every new window is
  // refused unless the host says otherwise; pages never get a window of their own.
  virtual NavigationDecision on_navigation_requested(const NavigationRequest& request) {
    return request.asks_new_window() ? NavigationDecision::kRefuse : NavigationDecision::kLoad;
  }
  // The user asked to zoom the page with the keys or the wheel (when the window allows it).
  virtual void on_zoom_requested(ZoomStep /*step*/) {}
};

// One platform window with its web view: the backend's primitive operations. Main thread only;
// the framework's Window carries calls from other threads here and checks the arguments first
// (a non-empty address, a positive finite zoom, a non-empty size, a position within
// coordinate_range()), so a backend keeps no rule of its own. The framework also builds every
// window hidden and shows it itself, and passes on no move of a window that is not on screen.
// Every operation reports what it could not do as an error; none is a silent no-op.
class NativeWindow {
 public:
  virtual ~NativeWindow() = default;

  virtual Result<void> show() = 0;
  virtual Result<void> hide() = 0;
  // Raises the window and gives it the input focus. What this does to a window that is not on
  // screen is the platform's own (GTK's present maps a hidden window and restores a minimised
  // one), so Window::set_focus asks it only of a visible, unminimised window.
  virtual Result<void> set_focus() = 0;
  virtual Result<void> unminimize() = 0;
  virtual Result<void> center() = 0;
  virtual Result<bool> is_visible() = 0;
  virtual Result<bool> is_minimized() = 0;
  virtual Result<bool> is_maximized() = 0;
  virtual Result<bool> is_fullscreen() = 0;
  virtual Result<bool> is_decorated() = 0;
  virtual Result<void> set_maximized(bool maximized) = 0;
  virtual Result<void> set_fullscreen(bool fullscreen) = 0;
  virtual Result<void> set_decorations(bool decorations) = 0;
  virtual Result<PhysicalPosition> outer_position() = 0;
  virtual Result<void> set_outer_position(PhysicalPosition position) = 0;
  // The positions the display can place this window at; one beyond them would land elsewhere.
  virtual CoordinateRange coordinate_range() const = 0;
  virtual Result<PhysicalSize> inner_size() = 0;
  virtual Result<void> set_inner_size(PhysicalSize size) = 0;
  virtual Result<PhysicalSize> outer_size() = 0;
  virtual Result<double> scale_factor() = 0;
  virtual Result<void> start_dragging() = 0;

  // Web view.
  virtual Result<void> navigate(const std::string& url) = 0;
  virtual Result<std::string> url() = 0;
  virtual Result<void> set_zoom(double factor) = 0;
  virtual Result<double> zoom() = 0;
  // Delivers an event to the page; the framework has already checked that it listens.
  virtual Result<void> deliver_event(const std::string& event, const Json& payload) = 0;
};

}  // namespace hm::fw
