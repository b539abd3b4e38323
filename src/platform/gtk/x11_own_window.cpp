/*
 * Looks the X window up in GDK, then rules out the wrappers GDK keeps for windows it did not
 * create.
 */
#include "platform/gtk/x11_own_window.h"

#include <gdk/gdkx.h>

namespace hm::gtk {

bool is_own_x11_window(GdkDisplay* display, unsigned long xid) {
  GdkWindow* window = gdk_x11_window_lookup_for_display(display, xid);
  if (window == nullptr) return false;
  const GdkWindowType type = gdk_window_get_window_type(window);
  // Foreign and root windows are wrappers of windows this process never made.
  return type != GDK_WINDOW_FOREIGN && type != GDK_WINDOW_ROOT;
}

}  // namespace hm::gtk
