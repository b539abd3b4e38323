// GoogleTest (through the contract) before Xlib, whose macros (None, Bool) break its names.
#include "x11_front_desktop.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <gdk/gdkx.h>
#include <gtk/gtk.h>
#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <thread>
#include <utility>

namespace {

// Handles GTK's pending work for a while.
void pump_for(std::chrono::milliseconds span) {
  // Each round runs every ready GLib source without blocking, then sleeps 10 ms, so a 20 ms span
  // gives GTK about two chances to handle X replies and selection requests.
  const auto end = std::chrono::steady_clock::now() + span;
  while (std::chrono::steady_clock::now() < end) {
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
    g_usleep(10'000);
  }
}

// The Xlib connection under GDK's default display, so our windows and the root property changes
// come from the same client GTK uses.
Display* our_display() {
  return GDK_DISPLAY_XDISPLAY(gdk_display_get_default());
}

}  // namespace

// Another program: a mapped window with a title and class, and, when asked, the owner of PRIMARY
// offering some bytes as UTF8_STRING.
class OtherX11Client {
 public:
  // A connection of its own, so the server treats this window and its selection as another
  // client's; if it cannot open, the constructor stops early and the window and pipe stay unset.
  OtherX11Client(const std::string& title, const std::string& app, bool terminal) {
    display_ = XOpenDisplay(nullptr);
    EXPECT_NE(display_, nullptr);
    if (display_ == nullptr) return;
    utf8_ = XInternAtom(display_, "UTF8_STRING", False);
    targets_ = XInternAtom(display_, "TARGETS", False);
    window_ = XCreateSimpleWindow(display_, DefaultRootWindow(display_), 0, 0, 200, 100, 0, 0, 0);
    XChangeProperty(display_, window_, XInternAtom(display_, "_NET_WM_NAME", False), utf8_, 8,
                    PropModeReplace, reinterpret_cast<const unsigned char*>(title.data()),
                    static_cast<int>(title.size()));
    // A terminal's class, where the contract asks for one; the instance name is the program's.
    std::string instance = app;
    std::string klass = terminal ? "XTerm" : "Notes";
    // XClassHint takes non-const char pointers, hence the local copies of the two strings.
    XClassHint hint{instance.data(), klass.data()};
    XSetClassHint(display_, window_, &hint);
    XMapWindow(display_, window_);
    // XSync makes the window, its title and class exist on the server before the test looks at
    // them.
    XSync(display_, False);
    // The pipe wakes the serving thread out of poll when it must stop.
    if (pipe(stop_) != 0) ADD_FAILURE() << "no pipe";
  }
  ~OtherX11Client() {
    // The serving thread is stopped before the display closes, since it reads that connection.
    stop_serving();
    if (stop_[0] >= 0) close(stop_[0]);
    if (stop_[1] >= 0) close(stop_[1]);
    if (display_ != nullptr) XCloseDisplay(display_);  // its windows and selections go with it
  }

  unsigned long window() const { return window_; }
  void focus() {
    XSetInputFocus(display_, window_, RevertToParent, CurrentTime);
    XSync(display_, False);
  }
  // Any earlier server is joined first, so only one thread reads the connection and bytes_ does
  // not change while it is being served.
  void own_primary(std::string bytes) {
    stop_serving();
    bytes_ = std::move(bytes);
    XSetSelectionOwner(display_, XA_PRIMARY, window_, CurrentTime);
    XSync(display_, False);
    EXPECT_EQ(XGetSelectionOwner(display_, XA_PRIMARY), window_);
    // The thread starts only after ownership is confirmed; from here until stop_serving the main
    // thread must not use display_.
    server_ = std::thread([this] { serve(); });
  }

 private:
  // The stop byte is read back after the join so the pipe is empty again; a byte left in it would
  // make the next serve() return at once.
  void stop_serving() {
    if (!server_.joinable()) return;
    const char byte = 0;
    if (write(stop_[1], &byte, 1) != 1) ADD_FAILURE() << "cannot stop the selection server";
    server_.join();
    char drained = 0;
    if (read(stop_[0], &drained, 1) != 1) ADD_FAILURE() << "stop byte lost";
  }
  // Answers selection requests until told to stop; this thread alone uses the connection then.
  void serve() {
    for (;;) {
      // Events Xlib has already queued are handled before polling, because poll only sees bytes
      // still on the socket.
      while (XPending(display_) > 0) {
        XEvent event;
        XNextEvent(display_, &event);
        if (event.type == SelectionRequest) answer(event.xselectionrequest);
      }
      pollfd fds[2] = {{ConnectionNumber(display_), POLLIN, 0}, {stop_[0], POLLIN, 0}};
      poll(fds, 2, -1);
      // When the socket and the stop pipe are both ready, stopping wins and the waiting requests
      // go unanswered.
      if ((fds[1].revents & POLLIN) != 0) return;
    }
  }
  void answer(const XSelectionRequestEvent& request) {
    XEvent reply{};
    reply.xselection.type = SelectionNotify;
    reply.xselection.requestor = request.requestor;
    reply.xselection.selection = request.selection;
    reply.xselection.target = request.target;
    reply.xselection.time = request.time;
    reply.xselection.property = None;
    // A request with no property is answered in its target, as ICCCM asks of owners for older
    // requestors.
    const Atom property = request.property == None ? request.target : request.property;
    if (request.target == utf8_) {
      XChangeProperty(display_, request.requestor, property, utf8_, 8, PropModeReplace,
                      reinterpret_cast<const unsigned char*>(bytes_.data()),
                      static_cast<int>(bytes_.size()));
      // Any other target keeps property None, which tells the requestor the conversion was
      // refused.
      reply.xselection.property = property;
    } else if (request.target == targets_) {
      const Atom offered[] = {targets_, utf8_};
      XChangeProperty(display_, request.requestor, property, XA_ATOM, 32, PropModeReplace,
                      reinterpret_cast<const unsigned char*>(offered), 2);
      reply.xselection.property = property;
    }
    // An event mask of 0 delivers the reply to the client that created the requestor window.
    XSendEvent(display_, request.requestor, False, 0, &reply);
    XFlush(display_);
  }

  Display* display_ = nullptr;
  Window window_ = None;
  Atom utf8_ = None;
  Atom targets_ = None;
  std::string bytes_;
  int stop_[2] = {-1, -1};
  std::thread server_;
};

X11FrontDesktop::X11FrontDesktop() = default;

X11FrontDesktop::~X11FrontDesktop() {
  // PRIMARY is dropped and our window destroyed before the other clients close, so no test leaves
  // a selection owner or an active window behind for the next.
  gtk_clipboard_clear(gtk_clipboard_get(GDK_SELECTION_PRIMARY));
  if (ours_ != nullptr) gtk_widget_destroy(ours_);
  front_.reset();
  behind_.reset();
  make_active(None);
  pump_for(std::chrono::milliseconds(20));
}

std::unique_ptr<hm::fw::ForegroundWindowBackend> X11FrontDesktop::open() {
  auto created = platform_->create_foreground_window();
  EXPECT_TRUE(created.ok()) << created.error().text();
  return created ? std::move(created).value() : nullptr;
}

// As a window manager keeps it: the active window on the root, and the input focus on it.
void X11FrontDesktop::make_active(unsigned long window) {
  Display* display = our_display();
  // Format-32 property data is passed to Xlib as longs, so the window is copied into an unsigned
  // long.
  const unsigned long value = window;
  XChangeProperty(display, DefaultRootWindow(display),
                  XInternAtom(display, "_NET_ACTIVE_WINDOW", False), XA_WINDOW, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(&value), 1);
  // Only the None case moves the focus here; callers with a window focus it themselves.
  if (window == None) XSetInputFocus(display, None, RevertToNone, CurrentTime);
  XSync(display, False);
}

void X11FrontDesktop::front_none() {
  front_.reset();
  make_active(None);
}

void X11FrontDesktop::front_other(const hm::contract::FrontWindow& window) {
  front_ = std::make_unique<OtherX11Client>(window.title, window.app, window.terminal);
  make_active(front_->window());
  front_->focus();
}

void X11FrontDesktop::front_ours() {
  front_.reset();
  // Our window is made once per desktop and reused; the 100 ms pump lets it map, since input focus
  // can only go to a viewable window.
  if (ours_ == nullptr) {
    ours_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(ours_), "Harrowmint");
    gtk_widget_show_all(ours_);
    pump_for(std::chrono::milliseconds(100));
  }
  const Window xid = GDK_WINDOW_XID(gtk_widget_get_window(ours_));
  make_active(xid);
  XSetInputFocus(our_display(), xid, RevertToParent, CurrentTime);
  XSync(our_display(), False);
}

void X11FrontDesktop::own_selection(hm::contract::SelectionOwner owner, const std::string& bytes) {
  switch (owner) {
    case hm::contract::SelectionOwner::kFront:
      ASSERT_TRUE(front_) << "another program must be in front";
      front_->own_primary(bytes);
      return;
    // This client is never made active, so the selection belongs to a program behind the front
    // one; a second call replaces the earlier one.
    case hm::contract::SelectionOwner::kBehind:
      behind_ = std::make_unique<OtherX11Client>("Behind", "behind-app", false);
      behind_->own_primary(bytes);
      return;
    case hm::contract::SelectionOwner::kUs:
      gtk_clipboard_set_text(gtk_clipboard_get(GDK_SELECTION_PRIMARY), bytes.data(),
                             static_cast<gint>(bytes.size()));
      // The pump lets GTK's ownership request reach the server before the owner is checked.
      pump_for(std::chrono::milliseconds(20));
      EXPECT_NE(XGetSelectionOwner(our_display(), XA_PRIMARY), static_cast<Window>(None));
      return;
  }
}
