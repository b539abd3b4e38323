#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "framework/event_loop.h"
#include "framework/native_window.h"
#include "framework/page_origin.h"
#include "framework/window_config.h"

namespace hm::fw {

class Platform;
class WindowCore;

// Who owns the windows: receives what pages send, on the main thread.
class WindowOwner {
 public:
  virtual ~WindowOwner() = default;
  virtual void route_page_call(WindowCore& window, PageCall call) = 0;
  virtual void window_destroyed(const std::string& label) = 0;
  // Whether the window's current page passes the access rules for `command_key`.
  virtual bool page_may_call(const WindowCore& /*window*/, const std::string& /*command_key*/) {
    return false;
  }
};

using WindowEventHandler = std::function<void(WindowEvent&)>;
using WebProcessFailedHandler = std::function<void(const WebProcessFailure&)>;
// Answers a failed top-level load: true when it puts something in the failed page's place.
using LoadFailedHandler = std::function<bool(const std::string& url, LoadFailure failure)>;

// Shared state of one window. The native window is touched on the main thread only.
class WindowCore final : public NativeWindowHost {
 public:
  WindowCore(std::string label, EventLoop& loop, std::string local_origin,
             std::weak_ptr<WindowOwner> owner);
  ~WindowCore() override;

  const std::string& label() const { return label_; }
  EventLoop& loop() const { return loop_; }

  // Main thread.
  void attach(std::unique_ptr<NativeWindow> native);
  NativeWindow* native() const { return native_.get(); }
  const std::string& committed_url() const { return committed_url_; }
  // Top-level documents committed so far in this view.
  uint64_t commit_count() const { return commit_count_; }
  PageOrigin page_origin() const { return classify_page(committed_url_, local_origin_); }
  void add_listener(const std::string& event) { listened_.insert(event); }
  void remove_listener(const std::string& event) { listened_.erase(event); }
  bool listens(const std::string& event) const { return listened_.count(event) != 0; }
  std::size_t listened_count() const { return listened_.size(); }

  // Any thread.
  void add_event_handler(WindowEventHandler handler);
  void add_process_failed_handler(WebProcessFailedHandler handler);
  void add_load_failed_handler(LoadFailedHandler handler);

  // NativeWindowHost (main thread).
  void on_window_event(WindowEvent& event) override;
  void on_page_call(PageCall call) override;
  void on_page_committed(const std::string& url) override;
  void on_web_process_failed(const WebProcessFailure& failure) override;
  bool on_load_failed(const std::string& url, LoadFailure failure) override;
  // A new window is refused; a plain click on a link that asks for one hands its address to the
  // system when may_open_external allows it.
  NavigationDecision on_navigation_requested(const NavigationRequest& request) override;
  // Steps the page's zoom; a window that is gone, or a zoom it cannot read, is left as it is.
  void on_zoom_requested(ZoomStep step) override;

  // Main thread. A web, mail or telephone address, from a page that may call the opener.
  bool may_open_external(const std::string& url);

  // Main thread. The show of a window built to be visible, still to come: it counts as shown,
  // and an explicit show or hide takes its place.
  void expect_first_show() { first_show_pending_ = true; }
  bool first_show_pending() const { return first_show_pending_; }
  void cancel_first_show() { first_show_pending_ = false; }
  // Shows the window now if its first show is still to come.
  void take_first_show();
  // Moves the window; a position beyond what the display addresses is refused, since the
  // display would put the window somewhere else.
  Result<void> move_to(PhysicalPosition position);

 private:
  // Visible and not minimised; a window that cannot tell counts as off screen.
  bool on_screen() const;

  const std::string label_;
  EventLoop& loop_;
  const std::string local_origin_;
  std::weak_ptr<WindowOwner> owner_;
  std::unique_ptr<NativeWindow> native_;
  std::string committed_url_;
  uint64_t commit_count_ = 0;
  std::set<std::string> listened_;
  bool first_show_pending_ = false;

  std::mutex handlers_mutex_;  // guards the lists; never held while a handler runs
  std::vector<std::shared_ptr<WindowEventHandler>> event_handlers_;
  std::vector<std::shared_ptr<WebProcessFailedHandler>> failed_handlers_;
  std::vector<std::shared_ptr<LoadFailedHandler>> load_failed_handlers_;
};

// Builds the native window of `core` through `platform`. It is built hidden: one asked for
// visible is shown once the current turn of the loop is over, so the size and place its creator
// gives it first are where it appears, not a jump after. A position the display cannot address
// is not applied, and the window goes where a new one goes. Main thread.
Result<void> build_native_window(Platform& platform, const std::shared_ptr<WindowCore>& core,
                                 const WindowConfig& config);

// A handle to a window and its web view, cheap to copy. Every operation may be called from any
// thread: on the main thread it acts at once; from another thread it is carried to the main
// thread, and the caller waits for the answer. A window that is gone answers with an error.
class Window {
 public:
  explicit Window(std::shared_ptr<WindowCore> core) : core_(std::move(core)) {}

  const std::string& label() const { return core_->label(); }

  Result<void> show();
  Result<void> hide();
  // Gives a window that is on screen the focus and raises it. A hidden or minimised window is
  // left as it is, hidden or minimised and without the focus, and the call succeeds: focusing
  // never shows or restores a window (show() and unminimize() do).
  Result<void> set_focus();
  Result<void> unminimize();
  Result<void> center();
  Result<bool> is_visible();
  Result<bool> is_minimized();
  Result<bool> is_maximized();
  Result<bool> is_fullscreen();
  Result<bool> is_decorated();
  Result<void> set_maximized(bool maximized);
  Result<void> set_fullscreen(bool fullscreen);
  Result<void> set_decorations(bool decorations);
  Result<PhysicalPosition> outer_position();
  Result<void> set_position(PhysicalPosition position);
  Result<PhysicalSize> inner_size();
  // Refuses an empty size.
  Result<void> set_inner_size(PhysicalSize size);
  Result<PhysicalSize> outer_size();
  Result<double> scale_factor();
  Result<void> start_dragging();

  // Refuses an empty address.
  Result<void> navigate(const std::string& url);
  Result<std::string> url();
  // Refuses a factor that is not a finite number greater than 0.
  Result<void> set_zoom(double factor);
  Result<double> zoom();

  // Handlers run on the main thread for every event of this window.
  void on_window_event(WindowEventHandler handler) { core_->add_event_handler(std::move(handler)); }
  // Runs on the main thread when a process of the web engine behind this view fails.
  void on_web_process_failed(WebProcessFailedHandler handler) {
    core_->add_process_failed_handler(std::move(handler));
  }
  // Runs on the main thread when a top-level load of this view fails, cancelled loads included;
  // the handler tells whether it showed something in the failed page's place.
  void on_load_failed(LoadFailedHandler handler) {
    core_->add_load_failed_handler(std::move(handler));
  }

  const std::shared_ptr<WindowCore>& core() const { return core_; }

 private:
  template <class R, class F>
  Result<R> call(F&& fn);

  std::shared_ptr<WindowCore> core_;
};

}  // namespace hm::fw
