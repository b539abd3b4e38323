#pragma once

#include <X11/Xlib.h>
#include <gdk/gdkx.h>

namespace hm::gtk {

// A GDK error trap on an X11 display: X errors of the requests made while it is pushed (a window
// that vanished between two requests) are caught instead of ending the process. pop() waits for
// the server and returns the first error code, 0 when none came.
class X11ErrorTrap {
 public:
  explicit X11ErrorTrap(GdkDisplay* display) : display_(display) {
    gdk_x11_display_error_trap_push(display_);
  }
  ~X11ErrorTrap() {
    if (!popped_) gdk_x11_display_error_trap_pop_ignored(display_);
  }
  X11ErrorTrap(const X11ErrorTrap&) = delete;
  X11ErrorTrap& operator=(const X11ErrorTrap&) = delete;

  int pop() {
    popped_ = true;
    XSync(GDK_DISPLAY_XDISPLAY(display_), False);
    return gdk_x11_display_error_trap_pop(display_);
  }

 private:
  GdkDisplay* display_;
  bool popped_ = false;
};

}  // namespace hm::gtk
