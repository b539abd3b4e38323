#include "platform/gtk/x11_foreground_window.h"

#include <X11/Xatom.h>
#include <X11/Xlib-xcb.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <gdk/gdkx.h>
#include <strings.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <chrono>
#include <climits>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>

#include "platform/gtk/x11_error_trap.h"
#include "platform/gtk/x11_own_window.h"
#include "platform/gtk/x11_selection_reader.h"
#include "platform/posix/pty_master.h"

namespace hm::gtk {
namespace {

// Longest property read, in 32-bit units: a title of 256 KiB is plenty.
constexpr long kMaxPropertyLongs = 1 << 16;

// The whole read of the front application's selection ends by then, as a clipboard read does.
constexpr std::chrono::milliseconds kSelectionReadBound{1000};

// WM_CLASS names of well-known terminals, for one whose process cannot be looked at (another
// host's, or one that keeps its pseudo-terminal in a helper process).
constexpr const char* kTerminalClasses[] = {
    "xterm",   "uxterm",         "urxvt",         "rxvt",        "gnome-terminal-server",
    "konsole", "xfce4-terminal", "mate-terminal", "lxterminal",  "terminator",
    "tilix",   "alacritty",      "kitty",         "st-256color", "foot",
    "wezterm",
};

// Raw items of a property of the given type ("AnyPropertyType" for any); nothing when unset.
struct Property {
  Atom type = None;
  int format = 0;
  std::string bytes;  // 8-bit items as they are; 32-bit items as C longs, as Xlib returns them
  unsigned long count = 0;
};

std::optional<Property> read_property(Display* display, Window window, Atom name, Atom type) {
  Atom actual_type = None;
  int format = 0;
  unsigned long count = 0;
  unsigned long after = 0;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(display, window, name, 0, kMaxPropertyLongs, False, type, &actual_type,
                         &format, &count, &after, &data) != Success) {
    return std::nullopt;
  }
  std::optional<Property> property;
  if (actual_type != None && data != nullptr) {
    const size_t item_size = format == 32 ? sizeof(long) : format == 16 ? sizeof(short) : 1;
    property = Property{actual_type, format,
                        std::string(reinterpret_cast<const char*>(data), count * item_size), count};
  }
  if (data != nullptr) XFree(data);
  return property;
}

std::optional<unsigned long> read_cardinal(Display* display, Window window, const char* name,
                                           Atom type) {
  auto property = read_property(display, window, XInternAtom(display, name, False), type);
  if (!property || property->format != 32 || property->count < 1) return std::nullopt;
  unsigned long value = 0;
  property->bytes.copy(reinterpret_cast<char*>(&value), sizeof value);
  return value;
}

std::string latin1_to_utf8(const std::string& text) {
  gchar* converted = g_convert(text.data(), static_cast<gssize>(text.size()), "UTF-8", "ISO-8859-1",
                               nullptr, nullptr, nullptr);
  if (converted == nullptr) return "";
  std::string result(converted);
  g_free(converted);
  return result;
}

// A text property as UTF-8; nothing when unset or in an encoding that cannot be converted.
std::optional<std::string> read_text(Display* display, Window window, Atom name) {
  auto property = read_property(display, window, name, AnyPropertyType);
  if (!property || property->format != 8) return std::nullopt;
  if (property->type == XInternAtom(display, "UTF8_STRING", False)) {
    if (!g_utf8_validate_len(property->bytes.data(), property->bytes.size(), nullptr)) {
      return std::nullopt;
    }
    return property->bytes;
  }
  if (property->type == XA_STRING) return latin1_to_utf8(property->bytes);
  // COMPOUND_TEXT and the like: Xlib converts.
  XTextProperty text{reinterpret_cast<unsigned char*>(property->bytes.data()), property->type, 8,
                     property->count};
  char** list = nullptr;
  int count = 0;
  std::optional<std::string> result;
  if (Xutf8TextPropertyToTextList(display, &text, &list, &count) >= Success && count > 0) {
    result = list[0];
  }
  if (list != nullptr) XFreeStringList(list);
  return result;
}

std::string local_host_name() {
  char name[HOST_NAME_MAX + 1] = {};
  if (gethostname(name, sizeof name - 1) != 0) return "";
  return name;
}

// The executable's file name of a local process, without its last extension.
std::optional<std::string> executable_name(unsigned long pid) {
  std::error_code error;
  auto exe = std::filesystem::read_symlink("/proc/" + std::to_string(pid) + "/exe", error);
  if (error || exe.empty()) return std::nullopt;
  // A replaced executable still runs under its old name.
  std::string path = exe.string();
  constexpr std::string_view kDeleted = " (deleted)";
  if (path.ends_with(kDeleted)) path.resize(path.size() - kDeleted.size());
  std::string name = std::filesystem::path(path).stem().string();
  if (name.empty()) return std::nullopt;
  return name;
}

// The process id that _NET_WM_PID names, when the window's client runs on this host (the only
// place where that id means anything).
std::optional<int64_t> local_pid(Display* display, Window window) {
  auto machine = read_text(display, window, XA_WM_CLIENT_MACHINE);
  if (machine && *machine != local_host_name()) return std::nullopt;
  auto pid = read_cardinal(display, window, "_NET_WM_PID", XA_CARDINAL);
  if (!pid || *pid == 0) return std::nullopt;
  return static_cast<int64_t>(*pid);
}

std::string application_name(Display* display, Window window) {
  if (auto pid = local_pid(display, window)) {
    if (auto name = executable_name(static_cast<unsigned long>(*pid))) return *name;
  }
  // The instance name defaults to the program's name; the class name is its capitalised form.
  XClassHint hint{};
  std::string name;
  if (XGetClassHint(display, window, &hint)) {
    if (hint.res_name != nullptr && *hint.res_name != '\0') {
      name = latin1_to_utf8(hint.res_name);
    } else if (hint.res_class != nullptr) {
      name = latin1_to_utf8(hint.res_class);
    }
    if (hint.res_name != nullptr) XFree(hint.res_name);
    if (hint.res_class != nullptr) XFree(hint.res_class);
  }
  return name;
}

bool has_terminal_class(Display* display, Window window) {
  XClassHint hint{};
  if (!XGetClassHint(display, window, &hint)) return false;
  bool terminal = false;
  for (const char* name : {hint.res_name, hint.res_class}) {
    for (const char* known : kTerminalClasses) {
      terminal = terminal || (name != nullptr && strcasecmp(name, known) == 0);
    }
  }
  if (hint.res_name != nullptr) XFree(hint.res_name);
  if (hint.res_class != nullptr) XFree(hint.res_class);
  return terminal;
}

// The X client (connection) that made a window: the bits of its id outside the resource-id
// mask. The server gives every client the same mask, as our own connection's set-up tells.
unsigned long client_of(Display* display, unsigned long xid) {
  const xcb_setup_t* setup = xcb_get_setup(XGetXCBConnection(display));
  return xid & ~static_cast<unsigned long>(setup->resource_id_mask);
}

unsigned long own_client(Display* display) {
  return client_of(display, xcb_get_setup(XGetXCBConnection(display))->resource_id_base);
}

std::optional<Window> active_window(Display* display) {
  const auto active =
      read_cardinal(display, DefaultRootWindow(display), "_NET_ACTIVE_WINDOW", XA_WINDOW);
  if (!active || *active == None) return std::nullopt;
  return static_cast<Window>(*active);
}

fw::Error foreground_error(std::string message) {
  return fw::Error::make(fw::errc::kPlatform, std::move(message));
}

}  // namespace

fw::Result<std::unique_ptr<X11ForegroundWindow>> X11ForegroundWindow::create() {
  GdkDisplay* display = gdk_display_get_default();
  if (display == nullptr || !GDK_IS_X11_DISPLAY(display)) {
    return fw::unavailable("the foreground-window query (no X11 display)");
  }
  return std::unique_ptr<X11ForegroundWindow>(new X11ForegroundWindow(display));
}

fw::Result<fw::ForegroundWindowInfo> X11ForegroundWindow::describe() {
  Display* display = GDK_DISPLAY_XDISPLAY(display_);
  // The window may go away between any two requests.
  X11ErrorTrap trap(display_);
  const auto active = active_window(display);
  if (!active) return foreground_error("no window is active");
  const Window window = *active;
  XWindowAttributes attributes{};
  if (!XGetWindowAttributes(display, window, &attributes)) {
    return foreground_error("the active window cannot be read");
  }
  fw::ForegroundWindowInfo info;
  auto title = read_text(display, window, XInternAtom(display, "_NET_WM_NAME", False));
  if (!title) title = read_text(display, window, XA_WM_NAME);
  info.title = title.value_or("");
  info.app_name = application_name(display, window);
  if (trap.pop() != 0) return foreground_error("the active window went away while it was read");
  return info;
}

bool X11ForegroundWindow::keyboard_focus_is_ours() {
  Display* display = GDK_DISPLAY_XDISPLAY(display_);
  const Window root = DefaultRootWindow(display);
  X11ErrorTrap trap(display_);  // the windows may go away while they are walked
  Window focus = None;
  int revert_to = 0;
  XGetInputFocus(display, &focus, &revert_to);
  if (focus == PointerRoot) {
    Window pointer_root = None;
    int root_x = 0, root_y = 0, x = 0, y = 0;
    unsigned mask = 0;
    focus = None;
    XQueryPointer(display, root, &pointer_root, &focus, &root_x, &root_y, &x, &y, &mask);
  }
  // The focus may sit on a child of a toplevel (GDK's focus window) or on a window manager's frame.
  bool ours = false;
  for (Window window = focus; window != None && window != root && !ours;) {
    ours = is_own_x11_window(display_, window);
    Window tree_root = None;
    Window parent = None;
    Window* children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(display, window, &tree_root, &parent, &children, &count)) break;
    if (children != nullptr) XFree(children);
    window = parent;
  }
  return trap.pop() == 0 && ours;
}

fw::Result<std::optional<std::string>> X11ForegroundWindow::read_front_selection() {
  Display* display = GDK_DISPLAY_XDISPLAY(display_);
  const auto active = active_window(display);
  const Window owner = XGetSelectionOwner(display, XA_PRIMARY);
  if (!active || owner == None) return std::optional<std::string>();
  // The owner's window and the active one come from one connection: one application. A toolkit
  // may own the selection through a hidden window of its own, so the window tree tells nothing.
  // This process itself could not answer while the read holds its main loop.
  const unsigned long client = client_of(display, owner);
  if (client != client_of(display, *active) || client == own_client(display) ||
      is_own_x11_window(display_, owner)) {
    return std::optional<std::string>();
  }
  if (!reader_) {
    auto opened = X11SelectionReader::open(gdk_display_get_name(display_));
    if (!opened) return opened.error();
    reader_ = std::move(opened).value();
  }
  auto text = reader_->read_text("PRIMARY", std::chrono::steady_clock::now() + kSelectionReadBound);
  // Another application that took the selection meanwhile may have answered instead.
  if (XGetSelectionOwner(display, XA_PRIMARY) != owner) return std::optional<std::string>();
  return text;
}

// A terminal emulator holds the master side of the pseudo-terminal its shell runs on; the class
// names cover one whose process cannot be looked at. An application that merely embeds a terminal
// counts too: at worst it gets an empty capture instead of an interrupt.
bool X11ForegroundWindow::front_is_terminal() {
  Display* display = GDK_DISPLAY_XDISPLAY(display_);
  X11ErrorTrap trap(display_);  // the window may go away while it is read
  const auto active = active_window(display);
  if (!active) return false;
  bool terminal = false;
  if (auto pid = local_pid(display, *active)) {
    terminal = posix::holds_pty_master(*pid).value_or(false);
  }
  terminal = terminal || has_terminal_class(display, *active);
  // An error means the window went away part-way; what was read before it still counts.
  static_cast<void>(trap.pop());
  return terminal;
}

}  // namespace hm::gtk
