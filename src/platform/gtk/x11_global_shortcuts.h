#pragma once

#include <gdk/gdk.h>

#include <functional>
#include <memory>
#include <vector>

#include "framework/facilities/global_shortcut.h"
#include "platform/gtk/x11_shortcut_keys.h"

struct _XDisplay;  // Xlib's Display, kept out of this header with Xlib's macros

namespace hm::gtk {

// System-wide shortcuts on X11: passive key grabs on the root window of GDK's display, one per
// combination of Caps Lock and Num Lock, seen through a GDK event filter. Presses and releases
// are reported from the filter, on the main thread. Main thread.
//
// A passive grab keeps the whole keyboard while the key is down, which would send keystrokes
// that the handler simulates (a copy of the selection) to us instead of the focused window. So
// the keyboard is let go at the press, and the release is found by polling the key's state.
class X11GlobalShortcuts final : public fw::GlobalShortcutBackend {
 public:
  // Fails with "unavailable" when GDK's display is not an X11 one (Wayland).
  static fw::Result<std::unique_ptr<X11GlobalShortcuts>> create();
  ~X11GlobalShortcuts() override;

  X11GlobalShortcuts(const X11GlobalShortcuts&) = delete;
  X11GlobalShortcuts& operator=(const X11GlobalShortcuts&) = delete;

  fw::Result<void> register_shortcut(const fw::Shortcut& shortcut,
                                     std::function<void(fw::ShortcutState)> on_event) override;
  fw::Result<void> unregister_shortcut(const fw::Shortcut& shortcut) override;
  bool is_registered(const fw::Shortcut& shortcut) const override;

 private:
  using Handler = std::function<void(fw::ShortcutState)>;
  struct Binding {
    fw::Shortcut shortcut;
    unsigned keycode = 0;  // 0 while the keyboard map lacks its key or modifier
    unsigned modifiers = 0;
    std::vector<unsigned> grabbed;  // the masks held on the server
    std::shared_ptr<Handler> handler;
    bool pressed = false;
  };

  struct Key {
    unsigned keycode = 0;
    unsigned modifiers = 0;
  };

  X11GlobalShortcuts(GdkDisplay* display, GdkWindow* root, X11ModifierBits bits);
  // The key code and modifier mask of the shortcut on the current keyboard map.
  fw::Result<Key> resolve(const fw::Shortcut& shortcut) const;
  // Moves the grabs to where the current keyboard map puts each shortcut.
  void follow_keyboard_map();
  static void on_keys_changed(GdkKeymap* keymap, gpointer self);
  // Grabs every mask or none; false when the server refused one.
  bool grab_all(unsigned keycode, const std::vector<unsigned>& masks, int* x_error);
  void ungrab_all(unsigned keycode, const std::vector<unsigned>& masks);
  // True when the event was one of ours.
  bool handle_key_event(GdkXEvent* xevent);
  void deliver(const Binding& binding, fw::ShortcutState state);
  // Delivers releases of held shortcuts whose key is up; false when none is held any more.
  bool poll_releases();
  static gboolean on_release_poll(gpointer self);
  static GdkFilterReturn filter_event(GdkXEvent* xevent, GdkEvent* event, gpointer self);

  GdkDisplay* gdk_display_;
  GdkWindow* root_window_;
  _XDisplay* display_;
  unsigned long root_;  // the root window's X id
  X11ModifierBits bits_;
  bool detectable_repeat_ = false;
  guint release_poll_ = 0;       // GLib timeout while a shortcut is held
  GdkKeymap* keymap_ = nullptr;  // the display's, not ours to free
  gulong keys_changed_ = 0;
  std::vector<Binding> bindings_;
};

}  // namespace hm::gtk
