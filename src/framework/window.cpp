/*
 * Connects one native window to the rest of the application. The platform calls WindowCore's on_*
 * methods, each of which copies its handler list under handlers_mutex_ and runs the handlers
 * without the lock; the core passes page calls and destruction to its weakly held owner. Window is
 * the caller's handle, and call runs each of its operations through call_on_main on the core's
 * loop. build_native_window creates the window hidden and posts its first show, which show, hide,
 * set_focus and is_visible take into account.
 */
#include "framework/window.h"

#include <cmath>

#include "framework/main_thread.h"
#include "framework/platform.h"
#include "framework/url.h"

namespace hm::fw {

WindowCore::WindowCore(std::string label, EventLoop& loop, std::string local_origin,
                       std::weak_ptr<WindowOwner> owner)
    : label_(std::move(label)),
      loop_(loop),
      local_origin_(std::move(local_origin)),
      owner_(std::move(owner)) {}

WindowCore::~WindowCore() = default;

void WindowCore::attach(std::unique_ptr<NativeWindow> native) {
  native_ = std::move(native);
}

void WindowCore::add_event_handler(WindowEventHandler handler) {
  std::lock_guard lock(handlers_mutex_);
  // Handlers are stored as shared pointers so dispatch can copy the list and run them outside the
  // lock. A handler added during a dispatch first runs on the next event.
  event_handlers_.push_back(std::make_shared<WindowEventHandler>(std::move(handler)));
}

void WindowCore::add_process_failed_handler(WebProcessFailedHandler handler) {
  std::lock_guard lock(handlers_mutex_);
  failed_handlers_.push_back(std::make_shared<WebProcessFailedHandler>(std::move(handler)));
}

void WindowCore::add_load_failed_handler(LoadFailedHandler handler) {
  std::lock_guard lock(handlers_mutex_);
  load_failed_handlers_.push_back(std::make_shared<LoadFailedHandler>(std::move(handler)));
}

bool WindowCore::on_screen() const {
  if (!native_) return false;
  auto visible = native_->is_visible();
  // A failed query counts as off screen, as does a hidden or minimized window.
  if (!visible || !*visible) return false;
  auto minimized = native_->is_minimized();
  return minimized && !*minimized;
}

void WindowCore::on_window_event(WindowEvent& event) {
  // A frame off screen has no place a user saw; a move of it would be stored as one.
  if (event.kind == WindowEvent::Kind::kMoved && !on_screen()) return;
  std::vector<std::shared_ptr<WindowEventHandler>> handlers;
  {
    std::lock_guard lock(handlers_mutex_);
    handlers = event_handlers_;
  }
  for (auto& h : handlers)
    (*h)(event);
  // Handlers see the destroy event first; only then is the native window dropped, page listening
  // forgotten and the owner told by label.
  if (event.kind == WindowEvent::Kind::kDestroyed) {
    native_.reset();
    listened_.clear();
    if (auto owner = owner_.lock()) owner->window_destroyed(label_);
  }
}

void WindowCore::on_page_call(PageCall call) {
  if (auto owner = owner_.lock()) {
    owner->route_page_call(*this, std::move(call));
  } else {
    // With the owner gone there is no router, so the call is answered with a rejection rather than
    // left unanswered.
    Responder(std::move(call.reply)).reject("the application is shutting down");
  }
}

void WindowCore::on_page_committed(const std::string& url) {
  committed_url_ = url;
  ++commit_count_;
  // Each commit of a new page forgets what the previous page listened to and bumps the count.
  listened_.clear();
}

void WindowCore::on_web_process_failed(const WebProcessFailure& failure) {
  std::vector<std::shared_ptr<WebProcessFailedHandler>> handlers;
  {
    std::lock_guard lock(handlers_mutex_);
    handlers = failed_handlers_;
  }
  for (auto& h : handlers)
    (*h)(failure);
}

bool WindowCore::on_load_failed(const std::string& url, LoadFailure failure) {
  std::vector<std::shared_ptr<LoadFailedHandler>> handlers;
  {
    std::lock_guard lock(handlers_mutex_);
    handlers = load_failed_handlers_;
  }
  bool replaced = false;
  for (auto& h : handlers)
    replaced = (*h)(url, failure) || replaced;
  return replaced;
}

void WindowCore::take_first_show() {
  // The posted task, show and set_focus all come here. Only the first of them to find the flag
  // still set shows the window.
  if (!first_show_pending_ || !native_) return;
  first_show_pending_ = false;
  drop_error(native_->show(), "nobody waits for the first show; the window stays hidden");
}

Result<void> WindowCore::move_to(PhysicalPosition position) {
  if (!native_) return Error::make(errc::kWindowGone, "window \"" + label_ + "\" no longer exists");
  if (!native_->coordinate_range().contains(position)) {
    return Error::make(errc::kPlatform,
                       "the display cannot place a window at " + std::to_string(position.x) + "," +
                           std::to_string(position.y) + ": beyond its coordinates");
  }
  return native_->set_outer_position(position);
}

Result<void> build_native_window(Platform& platform, const std::shared_ptr<WindowCore>& core,
                                 const WindowConfig& config) {
  // The window is created hidden and unplaced. The position is applied afterwards through move_to,
  // so it gets the same range check as set_position; a refused position is dropped and the window
  // stays where the platform put it.
  WindowConfig hidden = config;
  hidden.visible = false;
  hidden.position.reset();
  auto native = platform.create_window(hidden, *core);
  if (!native) return native.error();
  core->attach(std::move(native).value());
  if (config.position) {
    drop_error(core->move_to(*config.position), "the window goes where a new one goes");
  }
  if (config.visible) {
    core->expect_first_show();
    // The first show is posted to the event loop rather than done now. The weak pointer lets a
    // window destroyed before the task runs go away, and the task then does nothing.
    std::weak_ptr<WindowCore> weak = core;
    platform.event_loop().post([weak] {
      if (auto window = weak.lock()) window->take_first_show();
    });
  }
  return ok();
}

bool WindowCore::may_open_external(const std::string& url) {
  const auto parsed = parse_url(url);
  if (!parsed) return false;
  // Only http or https with a host, mailto and tel qualify, and the owner must also allow this
  // window's page the opener's open_url call.
  const bool web = (parsed->scheme == "http" || parsed->scheme == "https") && !parsed->host.empty();
  if (!web && parsed->scheme != "mailto" && parsed->scheme != "tel") return false;
  auto owner = owner_.lock();
  return owner && owner->page_may_call(*this, "plugin:opener|open_url");
}

NavigationDecision WindowCore::on_navigation_requested(const NavigationRequest& request) {
  // Navigation inside the same window is always loaded; only new-window requests are refused or
  // handed to the system.
  if (!request.asks_new_window()) return NavigationDecision::kLoad;
  return request.may_hand_to_system() && may_open_external(request.url)
             ? NavigationDecision::kOpenExternally
             : NavigationDecision::kRefuse;
}

void WindowCore::on_zoom_requested(ZoomStep step) {
  if (!native_) return;
  auto current = native_->zoom();
  if (!current) {
    drop_error(current, "a zoom key has no caller to answer; the zoom stays as it is");
    return;
  }
  // The new level comes from next_zoom_level applied to the current one; if the current level
  // cannot be read, nothing changes.
  drop_error(native_->set_zoom(next_zoom_level(*current, step)),
             "a zoom key has no caller to answer; the zoom stays as it is");
}

namespace {

Error invalid_argument(std::string message) {
  return Error::make(errc::kInvalidArgument, std::move(message));
}

}  // namespace

template <class R, class F>
Result<R> Window::call(F&& fn) {
  // A copy of the shared core travels into the main-thread task, so the core stays alive until the
  // task ends even if the handle is dropped.
  auto core = core_;
  return call_on_main(core->loop(), [core, fn = std::forward<F>(fn)]() -> Result<R> {
    NativeWindow* native = core->native();
    // This is checked inside the task, on the main thread, so a window destroyed after the call
    // was queued is reported as gone rather than used.
    if (native == nullptr) {
      return Error::make(errc::kWindowGone, "window \"" + core->label() + "\" no longer exists");
    }
    return fn(*native);
  });
}

Result<void> Window::show() {
  return call<void>([core = core_](NativeWindow& w) {
    // Consumes a pending first show, so the posted one then does nothing.
    core->take_first_show();
    return w.show();
  });
}
Result<void> Window::hide() {
  return call<void>([core = core_](NativeWindow& w) {
    // Cancels a pending first show, so the posted task cannot reveal the window after it was
    // hidden.
    core->cancel_first_show();
    return w.hide();
  });
}
Result<void> Window::set_focus() {
  return call<void>([core = core_](NativeWindow& w) -> Result<void> {
    core->take_first_show();
    auto visible = w.is_visible();
    if (!visible) return visible.error();
    auto minimized = w.is_minimized();
    if (!minimized) return minimized.error();
    // A hidden or minimized window is left unfocused, and the call still succeeds.
    if (!*visible || *minimized) return ok();
    return w.set_focus();
  });
}
Result<void> Window::unminimize() {
  return call<void>([](NativeWindow& w) { return w.unminimize(); });
}
Result<void> Window::center() {
  return call<void>([](NativeWindow& w) { return w.center(); });
}
Result<bool> Window::is_visible() {
  return call<bool>([core = core_](NativeWindow& w) -> Result<bool> {
    // While the first show is only posted, the window already counts as visible.
    if (core->first_show_pending()) return true;
    return w.is_visible();
  });
}
Result<bool> Window::is_minimized() {
  return call<bool>([](NativeWindow& w) { return w.is_minimized(); });
}
Result<bool> Window::is_maximized() {
  return call<bool>([](NativeWindow& w) { return w.is_maximized(); });
}
Result<bool> Window::is_fullscreen() {
  return call<bool>([](NativeWindow& w) { return w.is_fullscreen(); });
}
Result<bool> Window::is_decorated() {
  return call<bool>([](NativeWindow& w) { return w.is_decorated(); });
}
Result<void> Window::set_maximized(bool maximized) {
  return call<void>([maximized](NativeWindow& w) { return w.set_maximized(maximized); });
}
Result<void> Window::set_fullscreen(bool fullscreen) {
  return call<void>([fullscreen](NativeWindow& w) { return w.set_fullscreen(fullscreen); });
}
Result<void> Window::set_decorations(bool decorations) {
  return call<void>([decorations](NativeWindow& w) { return w.set_decorations(decorations); });
}
Result<PhysicalPosition> Window::outer_position() {
  return call<PhysicalPosition>([](NativeWindow& w) { return w.outer_position(); });
}
Result<void> Window::set_position(PhysicalPosition position) {
  return call<void>([core = core_, position](NativeWindow&) { return core->move_to(position); });
}
Result<PhysicalSize> Window::inner_size() {
  return call<PhysicalSize>([](NativeWindow& w) { return w.inner_size(); });
}
Result<void> Window::set_inner_size(PhysicalSize size) {
  return call<void>([size](NativeWindow& w) -> Result<void> {
    if (size.width == 0 || size.height == 0) {
      return invalid_argument("a window size must not be empty");
    }
    return w.set_inner_size(size);
  });
}
Result<PhysicalSize> Window::outer_size() {
  return call<PhysicalSize>([](NativeWindow& w) { return w.outer_size(); });
}
Result<double> Window::scale_factor() {
  return call<double>([](NativeWindow& w) { return w.scale_factor(); });
}
Result<void> Window::start_dragging() {
  return call<void>([](NativeWindow& w) { return w.start_dragging(); });
}
Result<void> Window::navigate(const std::string& url) {
  return call<void>([url](NativeWindow& w) -> Result<void> {
    if (url.empty()) return invalid_argument("an empty address");
    return w.navigate(url);
  });
}
Result<std::string> Window::url() {
  return call<std::string>([](NativeWindow& w) { return w.url(); });
}
Result<void> Window::set_zoom(double factor) {
  return call<void>([factor](NativeWindow& w) -> Result<void> {
    // NaN, infinities, 0 and negative factors are refused before reaching the native window.
    if (!std::isfinite(factor) || factor <= 0) {
      return invalid_argument("a zoom factor must be greater than 0");
    }
    return w.set_zoom(factor);
  });
}
Result<double> Window::zoom() {
  return call<double>([](NativeWindow& w) { return w.zoom(); });
}

}  // namespace hm::fw
