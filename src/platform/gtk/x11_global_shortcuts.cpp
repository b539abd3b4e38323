#include "platform/gtk/x11_global_shortcuts.h"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>
#include <gdk/gdkx.h>

#include <algorithm>
#include <string>

#include "platform/gtk/x11_error_trap.h"

namespace hm::gtk {
namespace {

using ModifierMap = std::unique_ptr<XModifierKeymap, decltype(&XFreeModifiermap)>;

// The mask of the modifier that one of `keysyms` is mapped to; 0 when none is.
unsigned modifier_of(Display* display, std::initializer_list<KeySym> keysyms) {
  ModifierMap map(XGetModifierMapping(display), &XFreeModifiermap);
  if (!map) return 0;
  for (const KeySym keysym : keysyms) {
    const KeyCode code = XKeysymToKeycode(display, keysym);
    if (code == 0) continue;
    for (int mod = 0; mod < 8; ++mod) {
      for (int k = 0; k < map->max_keypermod; ++k) {
        if (map->modifiermap[mod * map->max_keypermod + k] == code) return 1u << mod;
      }
    }
  }
  return 0;
}

X11ModifierBits read_modifier_bits(Display* display) {
  X11ModifierBits bits;
  bits.control = ControlMask;
  bits.shift = ShiftMask;
  bits.caps_lock = LockMask;
  // Num Lock, Alt and Super sit on whichever ModN the keyboard map gives them.
  bits.num_lock = modifier_of(display, {XK_Num_Lock});
  bits.alt = modifier_of(display, {XK_Alt_L, XK_Alt_R, XK_Meta_L});
  if (bits.alt == 0) bits.alt = Mod1Mask;
  bits.super = modifier_of(display, {XK_Super_L, XK_Super_R});
  if (bits.super == 0) bits.super = Mod4Mask;
  return bits;
}

// How often a held shortcut's key is checked for its release.
constexpr guint kReleasePollMs = 20;

fw::Error shortcut_error(const char* code, const fw::Shortcut& shortcut, const std::string& why) {
  return fw::Error::make(code, "cannot register the shortcut " + shortcut.to_string() + ": " + why);
}

}  // namespace

fw::Result<std::unique_ptr<X11GlobalShortcuts>> X11GlobalShortcuts::create() {
  GdkDisplay* gdk_display = gdk_display_get_default();
  if (gdk_display == nullptr || !GDK_IS_X11_DISPLAY(gdk_display)) {
    return fw::Error::make(fw::errc::kUnavailable,
                           "global shortcuts are unavailable: the display is not an X11 one "
                           "(Wayland sessions give programs no system-wide key grabs)");
  }
  GdkWindow* root = gdk_screen_get_root_window(gdk_display_get_default_screen(gdk_display));
  return std::unique_ptr<X11GlobalShortcuts>(new X11GlobalShortcuts(
      gdk_display, root, read_modifier_bits(GDK_DISPLAY_XDISPLAY(gdk_display))));
}

X11GlobalShortcuts::X11GlobalShortcuts(GdkDisplay* display, GdkWindow* root, X11ModifierBits bits)
    : gdk_display_(display),
      root_window_(root),
      display_(GDK_DISPLAY_XDISPLAY(display)),
      root_(GDK_WINDOW_XID(root)),
      bits_(bits) {
  // Without this the server sends a held key as release/press pairs.
  Bool supported = False;
  XkbSetDetectableAutoRepeat(display_, True, &supported);
  detectable_repeat_ = supported != False;
  gdk_window_add_filter(root_window_, &X11GlobalShortcuts::filter_event, this);
  keymap_ = gdk_keymap_get_for_display(gdk_display_);
  keys_changed_ = g_signal_connect(keymap_, "keys-changed",
                                   G_CALLBACK(&X11GlobalShortcuts::on_keys_changed), this);
}

X11GlobalShortcuts::~X11GlobalShortcuts() {
  if (release_poll_ != 0) g_source_remove(release_poll_);
  g_signal_handler_disconnect(keymap_, keys_changed_);
  for (const auto& binding : bindings_)
    ungrab_all(binding.keycode, binding.grabbed);
  gdk_window_remove_filter(root_window_, &X11GlobalShortcuts::filter_event, this);
  XFlush(display_);
}

fw::Result<X11GlobalShortcuts::Key> X11GlobalShortcuts::resolve(
    const fw::Shortcut& shortcut) const {
  const std::string name = x11_keysym_name(shortcut);
  const KeySym keysym = name.empty() ? NoSymbol : XStringToKeysym(name.c_str());
  if (keysym == NoSymbol) {
    return shortcut_error(fw::errc::kInvalidArgument, shortcut,
                          "X11 has no key named " + shortcut.key);
  }
  const KeyCode keycode = XKeysymToKeycode(display_, keysym);
  if (keycode == 0) {
    return shortcut_error(fw::errc::kUnavailable, shortcut,
                          "the keyboard has no key " + shortcut.key);
  }
  const auto modifiers = x11_modifier_mask(shortcut, bits_);
  if (!modifiers) {
    return shortcut_error(fw::errc::kUnavailable, shortcut,
                          "the keyboard lacks one of its modifiers");
  }
  return Key{keycode, *modifiers};
}

fw::Result<void> X11GlobalShortcuts::register_shortcut(
    const fw::Shortcut& shortcut, std::function<void(fw::ShortcutState)> on_event) {
  auto key = resolve(shortcut);
  if (!key) return key.error();
  const bool taken = std::any_of(bindings_.begin(), bindings_.end(), [&](const Binding& b) {
    return b.shortcut == shortcut || (b.keycode == key->keycode && b.modifiers == key->modifiers);
  });
  if (taken) return fw::shortcut_already_registered(shortcut);

  Binding binding;
  binding.shortcut = shortcut;
  binding.keycode = key->keycode;
  binding.modifiers = key->modifiers;
  binding.grabbed = x11_lock_variants(key->modifiers, bits_);
  binding.handler = std::make_shared<Handler>(std::move(on_event));
  int x_error = 0;
  if (!grab_all(binding.keycode, binding.grabbed, &x_error)) {
    if (x_error == BadAccess) return fw::shortcut_held_elsewhere(shortcut);
    return shortcut_error(
        fw::errc::kPlatform, shortcut,
        "the X server refused the key grab (X error " + std::to_string(x_error) + ")");
  }
  bindings_.push_back(std::move(binding));
  return fw::ok();
}

fw::Result<void> X11GlobalShortcuts::unregister_shortcut(const fw::Shortcut& shortcut) {
  const auto it = std::find_if(bindings_.begin(), bindings_.end(),
                               [&](const Binding& b) { return b.shortcut == shortcut; });
  if (it == bindings_.end()) return fw::shortcut_not_registered(shortcut);
  ungrab_all(it->keycode, it->grabbed);
  XFlush(display_);
  bindings_.erase(it);
  return fw::ok();
}

bool X11GlobalShortcuts::is_registered(const fw::Shortcut& shortcut) const {
  return std::any_of(bindings_.begin(), bindings_.end(),
                     [&](const Binding& b) { return b.shortcut == shortcut; });
}

bool X11GlobalShortcuts::grab_all(unsigned keycode, const std::vector<unsigned>& masks,
                                  int* x_error) {
  {
    X11ErrorTrap trap(gdk_display_);
    for (const unsigned mask : masks) {
      XGrabKey(display_, static_cast<int>(keycode), mask, root_, False, GrabModeAsync,
               GrabModeAsync);
    }
    *x_error = trap.pop();
  }
  if (*x_error == 0) return true;
  // Some of the masks may have been granted before the refusal; hold none of them.
  ungrab_all(keycode, masks);
  XFlush(display_);
  return false;
}

void X11GlobalShortcuts::ungrab_all(unsigned keycode, const std::vector<unsigned>& masks) {
  // Releasing a grab we never got is harmless; the trap keeps a stray error from being fatal.
  X11ErrorTrap trap(gdk_display_);
  for (const unsigned mask : masks)
    XUngrabKey(display_, static_cast<int>(keycode), mask, root_);
}

void X11GlobalShortcuts::on_keys_changed(GdkKeymap* /*keymap*/, gpointer self) {
  static_cast<X11GlobalShortcuts*>(self)->follow_keyboard_map();
}

void X11GlobalShortcuts::follow_keyboard_map() {
  // A grab is on a key code, and a new keyboard map may put the shortcut's key (or Num Lock)
  // elsewhere: move the grabs with it. A shortcut whose key or modifier left the keyboard stays
  // registered without a grab until a later map brings it back.
  bits_ = read_modifier_bits(display_);
  for (auto& binding : bindings_) {
    auto key = resolve(binding.shortcut);
    const unsigned keycode = key ? key->keycode : 0;
    const unsigned modifiers = key ? key->modifiers : 0;
    auto masks = key ? x11_lock_variants(modifiers, bits_) : std::vector<unsigned>{};
    if (keycode == binding.keycode && masks == binding.grabbed) continue;
    ungrab_all(binding.keycode, binding.grabbed);
    if (binding.pressed) {
      // Its key is no longer the one to watch for the release.
      binding.pressed = false;
      deliver(binding, fw::ShortcutState::kReleased);
    }
    binding.keycode = keycode;
    binding.modifiers = modifiers;
    binding.grabbed.clear();
    int x_error = 0;
    if (keycode != 0 && grab_all(keycode, masks, &x_error)) {
      binding.grabbed = std::move(masks);
    } else if (keycode != 0) {
      // Dropped on purpose: nobody asked for this grab just now, so the log says why the
      // shortcut went quiet, and a later keyboard map tries again.
      g_warning("the shortcut %s lost its key grab after a keyboard map change (X error %d)",
                binding.shortcut.to_string().c_str(), x_error);
      binding.keycode = 0;
    }
  }
  XFlush(display_);
}

GdkFilterReturn X11GlobalShortcuts::filter_event(GdkXEvent* xevent, GdkEvent* /*event*/,
                                                 gpointer self) {
  return static_cast<X11GlobalShortcuts*>(self)->handle_key_event(xevent) ? GDK_FILTER_REMOVE
                                                                          : GDK_FILTER_CONTINUE;
}

bool X11GlobalShortcuts::handle_key_event(GdkXEvent* xevent) {
  auto* event = static_cast<XEvent*>(xevent);
  if (event->type != KeyPress && event->type != KeyRelease) return false;
  const XKeyEvent& key = event->xkey;
  if (key.window != root_) return false;

  if (event->type == KeyPress) {
    const unsigned modifiers = x11_significant_modifiers(key.state, bits_);
    for (auto& binding : bindings_) {
      if (binding.keycode != key.keycode || binding.modifiers != modifiers) continue;
      // Let the keyboard go at once; see the class comment.
      XUngrabKeyboard(display_, CurrentTime);
      XFlush(display_);
      if (!binding.pressed) {  // a press while held is the key repeating
        binding.pressed = true;
        deliver(binding, fw::ShortcutState::kPressed);
        if (release_poll_ == 0) {
          release_poll_ = g_timeout_add(kReleasePollMs, &X11GlobalShortcuts::on_release_poll, this);
        }
      }
      return true;
    }
    return false;
  }

  for (auto& binding : bindings_) {
    if (binding.keycode != key.keycode || !binding.pressed) continue;
    if (!detectable_repeat_ && XEventsQueued(display_, QueuedAfterReading) > 0) {
      // Without detectable repeat a held key arrives as a release and a press with the same
      // time; that release is not the user letting go.
      XEvent next;
      XPeekEvent(display_, &next);
      if (next.type == KeyPress && next.xkey.keycode == key.keycode && next.xkey.time == key.time) {
        return true;
      }
    }
    binding.pressed = false;
    deliver(binding, fw::ShortcutState::kReleased);
    return true;
  }
  return false;
}

bool X11GlobalShortcuts::poll_releases() {
  char keys[32] = {};
  XQueryKeymap(display_, keys);
  bool held = false;
  for (auto& binding : bindings_) {
    if (!binding.pressed) continue;
    const bool down = (keys[binding.keycode / 8] >> (binding.keycode % 8)) & 1;
    if (down) {
      held = true;
    } else {
      binding.pressed = false;
      deliver(binding, fw::ShortcutState::kReleased);
    }
  }
  return held;
}

gboolean X11GlobalShortcuts::on_release_poll(gpointer self) {
  auto* shortcuts = static_cast<X11GlobalShortcuts*>(self);
  if (shortcuts->poll_releases()) return G_SOURCE_CONTINUE;
  shortcuts->release_poll_ = 0;
  return G_SOURCE_REMOVE;
}

void X11GlobalShortcuts::deliver(const Binding& binding, fw::ShortcutState state) {
  // The framework carries the event on to the main loop, after this X event is done with.
  const std::shared_ptr<Handler> handler = binding.handler;
  if (handler && *handler) (*handler)(state);
}

}  // namespace hm::gtk
