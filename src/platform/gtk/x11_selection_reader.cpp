#include "platform/gtk/x11_selection_reader.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <poll.h>

#include <algorithm>

#include "platform/gtk/utf8_text.h"

namespace hm::gtk {
namespace {

using Clock = std::chrono::steady_clock;

// Whole property in one read: far beyond what an owner puts in one piece.
constexpr long kMaxPropertyLongs = 0x1fffffff;

struct Wanted {
  Window window;
  int type;
  Atom atom;  // the selection of a SelectionNotify, the property of a PropertyNotify
};

Bool matches(Display* /*display*/, XEvent* event, XPointer arg) {
  const auto* wanted = reinterpret_cast<const Wanted*>(arg);
  if (event->type != wanted->type) return False;
  if (event->type == SelectionNotify) {
    return event->xselection.requestor == wanted->window &&
           event->xselection.selection == wanted->atom;
  }
  return event->xproperty.window == wanted->window && event->xproperty.atom == wanted->atom &&
         event->xproperty.state == PropertyNewValue;
}

// Waits for the wanted event until `deadline`; false on time-out.
bool wait_for(Display* display, Wanted wanted, XEvent* event, Clock::time_point deadline) {
  while (true) {
    if (XCheckIfEvent(display, event, &matches, reinterpret_cast<XPointer>(&wanted))) return true;
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) return false;
    // Short slices: Xlib may already hold the event in its buffer, unseen by poll().
    pollfd fd{ConnectionNumber(display), POLLIN, 0};
    poll(&fd, 1, static_cast<int>(std::min<long long>(left, 10)));
  }
}

struct PropertyValue {
  Atom type = None;
  int format = 0;
  std::string bytes;
};

// Reads and deletes the property; nothing when it is unset.
std::optional<PropertyValue> take_property(Display* display, Window window, Atom property) {
  Atom type = None;
  int format = 0;
  unsigned long count = 0;
  unsigned long after = 0;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(display, window, property, 0, kMaxPropertyLongs, True, AnyPropertyType,
                         &type, &format, &count, &after, &data) != Success) {
    return std::nullopt;
  }
  std::optional<PropertyValue> value;
  if (type != None) {
    const size_t item = format == 32 ? sizeof(long) : format == 16 ? sizeof(short) : 1;
    value = PropertyValue{
        type, format,
        data != nullptr ? std::string(reinterpret_cast<char*>(data), count * item) : std::string()};
  }
  if (data != nullptr) XFree(data);
  return value;
}

fw::Error reader_error(std::string message) {
  return fw::Error::make(fw::errc::kPlatform, std::move(message));
}

// The unmapped window that receives one read's answer. Each read has its own: an owner that was
// given up on mid-transfer may go on writing parts to the window it was told, and those must not
// mix into a later owner's answer.
class RequestorWindow {
 public:
  explicit RequestorWindow(Display* display) : display_(display) {
    XSetWindowAttributes attributes{};
    attributes.event_mask = PropertyChangeMask;  // for answers sent in parts
    window_ = XCreateWindow(display, DefaultRootWindow(display), -10, -10, 1, 1, 0, CopyFromParent,
                            InputOnly, CopyFromParent, CWEventMask, &attributes);
  }
  ~RequestorWindow() {
    XDestroyWindow(display_, window_);
    XFlush(display_);  // a stalled owner's next part then fails at its end, not in our window
  }
  RequestorWindow(const RequestorWindow&) = delete;
  RequestorWindow& operator=(const RequestorWindow&) = delete;

  Window get() const { return window_; }

 private:
  Display* display_;
  Window window_;
};

}  // namespace

fw::Result<std::unique_ptr<X11SelectionReader>> X11SelectionReader::open(
    const std::string& display_name) {
  Display* display = XOpenDisplay(display_name.c_str());
  if (display == nullptr) return reader_error("cannot open the display " + display_name);
  return std::unique_ptr<X11SelectionReader>(new X11SelectionReader(display));
}

X11SelectionReader::X11SelectionReader(_XDisplay* display)
    : display_(display), property_(XInternAtom(display, "HM_SELECTION_READ", False)) {}

X11SelectionReader::~X11SelectionReader() {
  XCloseDisplay(display_);
}

fw::Result<std::optional<std::string>> X11SelectionReader::read(const char* selection,
                                                                const char* target,
                                                                Deadline deadline) {
  const Atom selection_atom = XInternAtom(display_, selection, False);
  if (XGetSelectionOwner(display_, selection_atom) == None) {
    return std::optional<std::string>();
  }
  // Events about the windows of earlier reads are of no use now.
  XEvent stale;
  while (XCheckTypedEvent(display_, SelectionNotify, &stale) ||
         XCheckTypedEvent(display_, PropertyNotify, &stale)) {
  }
  const RequestorWindow window(display_);
  XConvertSelection(display_, selection_atom, XInternAtom(display_, target, False), property_,
                    window.get(), CurrentTime);
  XFlush(display_);

  XEvent event;
  if (!wait_for(display_, {window.get(), SelectionNotify, selection_atom}, &event, deadline)) {
    return reader_error(std::string("the owner of ") + selection + " did not answer");
  }
  if (event.xselection.property == None) return std::optional<std::string>();  // refused
  auto value = take_property(display_, window.get(), property_);
  if (!value) return reader_error(std::string("the owner of ") + selection + " sent no data");
  if (value->type == XInternAtom(display_, "INCR", False)) {
    auto whole = read_increments(window.get(), deadline);
    if (!whole) return whole.error();
    return std::optional(std::move(whole).value());
  }
  if (value->format != 8) return reader_error(std::string(target) + " data is not text");
  return std::optional(std::move(value->bytes));
}

fw::Result<std::optional<std::string>> X11SelectionReader::read_text(const char* selection,
                                                                     Deadline deadline) {
  auto utf8 = read(selection, "UTF8_STRING", deadline);
  if (!utf8) return utf8.error();
  if (*utf8) {
    if (!is_utf8(**utf8)) return reader_error(std::string(selection) + " text is not valid UTF-8");
    return utf8;
  }
  auto latin1 = read(selection, "STRING", deadline);
  if (!latin1) return latin1.error();
  if (!*latin1) return std::optional<std::string>();
  auto text = latin1_to_utf8(**latin1);
  if (!text) return reader_error(std::string(selection) + " text cannot be converted");
  return text;
}

fw::Result<std::string> X11SelectionReader::read_increments(unsigned long window,
                                                            Deadline deadline) {
  // Deleting the INCR property (done when it was read) asks for the first part; each part is
  // deleted in turn to ask for the next, and an empty part ends the transfer. All parts share the
  // one deadline: an owner that trickles parts cannot hold us.
  std::string whole;
  while (true) {
    XEvent event;
    if (!wait_for(display_, {window, PropertyNotify, property_}, &event, deadline)) {
      return reader_error("the clipboard's owner stopped sending its text");
    }
    auto part = take_property(display_, window, property_);
    if (!part) continue;  // not yet written
    if (part->format != 8) return reader_error("the clipboard's owner sent no text");
    if (part->bytes.empty()) return whole;
    whole += part->bytes;
  }
}

}  // namespace hm::gtk
