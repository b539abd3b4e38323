#include "platform/gtk/xtest_key_simulator.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <gdk/gdkx.h>

#include <algorithm>
#include <string>

namespace hm::gtk {
namespace {

KeySym keysym_of(fw::SimKey key) {
  switch (key) {
    case fw::SimKey::kControl:
      return XK_Control_L;
    case fw::SimKey::kShift:
      return XK_Shift_L;
    case fw::SimKey::kAlt:
      return XK_Alt_L;
    case fw::SimKey::kC:
      return XK_c;
  }
  return NoSymbol;
}

}  // namespace

fw::Result<std::unique_ptr<XTestKeySimulator>> XTestKeySimulator::create() {
  GdkDisplay* gdk_display = gdk_display_get_default();
  if (gdk_display == nullptr || !GDK_IS_X11_DISPLAY(gdk_display)) {
    return fw::unavailable("key simulation (no X11 display)");
  }
  Display* display = GDK_DISPLAY_XDISPLAY(gdk_display);
  int event_base = 0;
  int error_base = 0;
  int major = 0;
  int minor = 0;
  if (!XTestQueryExtension(display, &event_base, &error_base, &major, &minor)) {
    return fw::unavailable("key simulation (the X server has no XTEST extension)");
  }
  return std::unique_ptr<XTestKeySimulator>(new XTestKeySimulator(display));
}

XTestKeySimulator::XTestKeySimulator(_XDisplay* display) : display_(display) {}

XTestKeySimulator::~XTestKeySimulator() {
  while (!held_.empty()) {
    const unsigned keycode = held_.back();
    held_.pop_back();
    fw::drop_error(send(keycode, false), "nothing more can be done for a key while going away");
  }
}

fw::Result<unsigned> XTestKeySimulator::keycode_of(fw::SimKey key) const {
  const KeyCode keycode = XKeysymToKeycode(display_, keysym_of(key));
  if (keycode == 0) {
    return fw::Error::make(fw::errc::kPlatform, std::string("the keyboard map has no key for ") +
                                                    XKeysymToString(keysym_of(key)));
  }
  return static_cast<unsigned>(keycode);
}

fw::Result<void> XTestKeySimulator::send(unsigned keycode, bool down) {
  if (!XTestFakeKeyEvent(display_, keycode, down ? True : False, CurrentTime)) {
    return fw::Error::make(fw::errc::kPlatform, "the X server refused a simulated key event");
  }
  XFlush(display_);
  return fw::ok();
}

fw::Result<void> XTestKeySimulator::press(fw::SimKey key) {
  auto keycode = keycode_of(key);
  if (!keycode) return keycode.error();
  if (auto sent = send(*keycode, true); !sent) return sent;
  held_.push_back(*keycode);
  return fw::ok();
}

fw::Result<void> XTestKeySimulator::release(fw::SimKey key) {
  auto keycode = keycode_of(key);
  if (!keycode) return keycode.error();
  if (auto sent = send(*keycode, false); !sent) return sent;
  // The latest press of this key is the one released.
  if (auto it = std::find(held_.rbegin(), held_.rend(), *keycode); it != held_.rend()) {
    held_.erase(std::next(it).base());
  }
  return fw::ok();
}

}  // namespace hm::gtk
