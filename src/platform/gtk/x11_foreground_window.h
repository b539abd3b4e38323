#pragma once

#include <gdk/gdk.h>

#include <memory>
#include <optional>
#include <string>

#include "framework/facilities/foreground_window.h"
#include "platform/gtk/x11_selection_reader.h"

namespace hm::gtk {

// The window that the window manager names active (_NET_ACTIVE_WINDOW on the root). Its title is
// _NET_WM_NAME, else WM_NAME; its application name is the executable's name (without its last
// extension) of the process that _NET_WM_PID names on this host, else the WM_CLASS instance name.
// Fails when no window is active or the window went away while it was read. Main thread.
//
// The front application's selection is the PRIMARY selection when its owner window comes from the
// same X connection as the active window; it is read on a connection of its own, as the clipboard
// reads another program's text, so no event is handled while the grab waits.
class X11ForegroundWindow final : public fw::ForegroundWindowBackend {
 public:
  // Fails with "unavailable" when GDK's display is not an X11 one.
  static fw::Result<std::unique_ptr<X11ForegroundWindow>> create();

  fw::Result<fw::ForegroundWindowInfo> describe() override;
  // The X input focus (or, with the focus on PointerRoot, the window under the pointer) or one
  // of its ancestors is a window of this process.
  bool keyboard_focus_is_ours() override;
  fw::Result<std::optional<std::string>> read_front_selection() override;
  // The active window's process (on this host) holds a pseudo-terminal master, or its WM_CLASS
  // names a well-known terminal.
  bool front_is_terminal() override;

 private:
  explicit X11ForegroundWindow(GdkDisplay* display) : display_(display) {}

  GdkDisplay* display_;  // GDK's default display; open for the life of the process
  std::unique_ptr<X11SelectionReader> reader_;  // opened on the first selection read
};

}  // namespace hm::gtk
