#pragma once

#include <gdk/gdk.h>

namespace hm::gtk {

// True when the X window `xid` is one that GDK made for this process. GDK also keeps wrappers of
// other programs' windows that it heard of (each new owner of the clipboard, for one) under the
// same lookup; those are not ours. Main thread.
bool is_own_x11_window(GdkDisplay* display, unsigned long xid);

}  // namespace hm::gtk
