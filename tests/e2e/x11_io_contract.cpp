// The GTK backend's clipboard, key simulator, foreground window, global shortcuts and HTTP client
// on a live X display: the shared contracts, and what only a real desktop shows. Run by
// test_x11_io.py, which sets up the other programs and passes what to expect in HM_X11IO_*.
// GoogleTest (and the suites built on it) before Xlib, whose macros (None, Bool) break its names.
#include <gtest/gtest.h>

#include "contract/clipboard_contract.h"
#include "contract/global_shortcut_contract.h"
#include "contract/http_client_contract.h"
#include "contract/key_simulator_contract.h"
#include "x11_front_desktop.h"

#include <X11/Xlib.h>
#include <X11/keysym.h>
#include <gdk/gdkx.h>
#include <gtk/gtk.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

#include "framework/platform.h"

namespace {

using namespace std::string_literals;

std::optional<std::string> expectation(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

// Handles GTK's pending work (selection requests among them) for a while.
void pump_for(std::chrono::milliseconds span) {
  const auto end = std::chrono::steady_clock::now() + span;
  while (std::chrono::steady_clock::now() < end) {
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
    g_usleep(10'000);
  }
}

class X11Io : public testing::Test {
 protected:
  std::unique_ptr<hm::fw::Platform> platform_ = hm::fw::create_default_platform();

  std::unique_ptr<hm::fw::ClipboardBackend> clipboard() {
    auto created = platform_->create_clipboard();
    EXPECT_TRUE(created.ok()) << created.error().text();
    return created ? std::move(created).value() : nullptr;
  }
};

// The read waits without running the main loop, where a second grab could start; a large text
// (HM_X11IO_OTHER_REPEAT copies) arrives in parts.
TEST_F(X11Io, ReadsAnotherProgramsText) {
  const auto piece = expectation("HM_X11IO_OTHER_TEXT");
  if (!piece) GTEST_SKIP() << "needs another program's clipboard text";
  std::string expected;
  for (int i = std::atoi(expectation("HM_X11IO_OTHER_REPEAT").value_or("1").c_str()); i > 0; --i) {
    expected += *piece;
  }
  auto board = clipboard();
  ASSERT_TRUE(board);
  bool loop_ran = false;
  const guint idle = g_idle_add(
      [](gpointer ran) {
        *static_cast<bool*>(ran) = true;
        return G_SOURCE_REMOVE;
      },
      &loop_ran);
  auto read = board->read_text();
  EXPECT_FALSE(loop_ran);
  if (!loop_ran) g_source_remove(idle);
  ASSERT_TRUE(read.ok()) << read.error().text();
  ASSERT_TRUE(read->has_value());
  EXPECT_EQ(read->value().size(), expected.size());
  EXPECT_TRUE(**read == expected);
}

// A copy in one of our own windows (a web view's) is answered by GTK itself, not over X: we could
// not answer our own request while waiting for it.
TEST_F(X11Io, ReadsTextCopiedInThisProcess) {
  auto board = clipboard();
  ASSERT_TRUE(board);
  ASSERT_TRUE(board->write_text("ours").ok());
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  GtkWidget* entry = gtk_entry_new();
  gtk_container_add(GTK_CONTAINER(window), entry);
  gtk_entry_set_text(GTK_ENTRY(entry), "copied in \u00e9cho");
  gtk_editable_select_region(GTK_EDITABLE(entry), 0, -1);
  gtk_editable_copy_clipboard(GTK_EDITABLE(entry));
  const auto start = std::chrono::steady_clock::now();
  auto read = board->read_text();
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
  ASSERT_TRUE(read.ok()) << read.error().text();
  EXPECT_EQ(read->value_or("<nothing>"), "copied in \u00e9cho");
  gtk_widget_destroy(window);
}

TEST_F(X11Io, OwnerThatNeverAnswersIsAFailedRead) {
  if (!expectation("HM_X11IO_SILENT_OWNER")) GTEST_SKIP() << "needs an owner that never answers";
  auto board = clipboard();
  ASSERT_TRUE(board);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(board->read_text().ok());
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
}

// One read has one deadline, 1 s, whatever the owner does: parts that trickle in, or a refusal of
// UTF8_STRING that comes just before it and leaves STRING to be asked.
TEST_F(X11Io, SlowOwnerIsAFailedReadWithinTheBound) {
  if (!expectation("HM_X11IO_SLOW_OWNER")) GTEST_SKIP() << "needs an owner that answers slowly";
  auto board = clipboard();
  ASSERT_TRUE(board);
  const auto start = std::chrono::steady_clock::now();
  auto read = board->read_text();
  const auto took = std::chrono::steady_clock::now() - start;
  EXPECT_FALSE(read.ok()) << (read.ok() && *read ? **read : "no text");
  // Not before the bound; after it only as late as a loaded machine makes it.
  EXPECT_GE(took, std::chrono::milliseconds(950));
  EXPECT_LT(took, std::chrono::milliseconds(3000));
}

// An owner given up on mid-transfer may go on sending parts; the next owner's text must come
// whole and alone.
TEST_F(X11Io, NextOwnersTextIsReadWholeAfterAStalledTransfer) {
  const auto expected = expectation("HM_X11IO_AFTER_STALL");
  if (!expected) GTEST_SKIP() << "needs a stalled owner, then another that takes over";
  auto board = clipboard();
  ASSERT_TRUE(board);
  EXPECT_FALSE(board->read_text().ok()) << "the stalled owner's text cannot come whole";
  std::printf("stalled\n");
  std::fflush(stdout);
  // Reads fail or find no text until the next owner has taken over.
  std::optional<std::string> text;
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!text && std::chrono::steady_clock::now() < give_up) {
    auto read = board->read_text();
    if (read.ok() && read->has_value()) text = **read;
    pump_for(std::chrono::milliseconds(50));
  }
  ASSERT_TRUE(text) << "the next owner's text never came";
  EXPECT_EQ(*text, *expected);
}

// What restoring the user's text relies on: other programs paste exactly what we wrote, and once
// one of them takes the clipboard a read gives its text, not our stale one.
TEST_F(X11Io, ServesItsTextUntilAnotherProgramTakesTheClipboard) {
  const auto taken = expectation("HM_X11IO_TAKEN");
  if (!taken) GTEST_SKIP() << "needs another program that reads and then takes the clipboard";
  auto board = clipboard();
  ASSERT_TRUE(board);
  const std::string served = "\0served:Gr\u00fc\u00dfe \U0001F600"s;
  ASSERT_TRUE(board->write_text(served).ok());
  std::printf("serving\n");
  std::fflush(stdout);
  std::optional<std::string> read = served;
  for (int i = 0; i < 400 && read == served; ++i) {
    pump_for(std::chrono::milliseconds(50));
    auto now = board->read_text();
    ASSERT_TRUE(now.ok()) << now.error().text();
    read = *now;
  }
  EXPECT_EQ(read, std::optional(*taken));
}

TEST_F(X11Io, DescribesTheActiveWindow) {
  const auto title = expectation("HM_X11IO_TITLE");
  const auto app = expectation("HM_X11IO_APP");
  if (!title || !app) GTEST_SKIP() << "needs an active window";
  auto foreground = platform_->create_foreground_window();
  ASSERT_TRUE(foreground.ok()) << foreground.error().text();
  auto info = (*foreground)->describe();
  ASSERT_TRUE(info.ok()) << info.error().text();
  EXPECT_EQ(info->title, *title);
  EXPECT_EQ(info->app_name, *app);
}

TEST_F(X11Io, NoActiveWindowIsAFailure) {
  if (!expectation("HM_X11IO_NO_ACTIVE")) GTEST_SKIP() << "needs a desktop without a window";
  auto foreground = platform_->create_foreground_window();
  ASSERT_TRUE(foreground.ok()) << foreground.error().text();
  EXPECT_FALSE((*foreground)->describe().ok());
}

// Keys typed now go to one of our windows, not to another program's, even one that GDK keeps a
// wrapper of (as it does for each new owner of the clipboard).
TEST_F(X11Io, KeyboardFocusIsOursOnlyInOurOwnWindow) {
  if (!expectation("HM_X11IO_OTHER_FOCUSED")) GTEST_SKIP() << "needs another program focused";
  GdkDisplay* display = gdk_display_get_default();
  Display* xdisplay = GDK_DISPLAY_XDISPLAY(display);
  auto foreground = platform_->create_foreground_window();
  ASSERT_TRUE(foreground.ok()) << foreground.error().text();
  Window focus = 0;
  int revert_to = 0;
  XGetInputFocus(xdisplay, &focus, &revert_to);
  GdkWindow* wrapper = gdk_x11_window_foreign_new_for_display(display, focus);
  ASSERT_NE(wrapper, nullptr);
  EXPECT_FALSE((*foreground)->keyboard_focus_is_ours());

  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_widget_show_all(window);
  pump_for(std::chrono::milliseconds(200));
  XSetInputFocus(xdisplay, GDK_WINDOW_XID(gtk_widget_get_window(window)), RevertToParent,
                 CurrentTime);
  XSync(xdisplay, False);
  EXPECT_TRUE((*foreground)->keyboard_focus_is_ours());
  gtk_widget_destroy(window);
  g_object_unref(wrapper);
}

// The GTK backend as the shared contracts see it; the test desktop is set up by test_x11_io.py.
struct GtkDesktop {
  std::unique_ptr<hm::fw::ClipboardBackend> open_clipboard() {
    auto created = platform->create_clipboard();
    EXPECT_TRUE(created.ok()) << created.error().text();
    return created ? std::move(created).value() : nullptr;
  }
  hm::fw::Result<std::unique_ptr<hm::fw::KeySimulatorBackend>> open_keys() {
    return platform->create_key_simulator();
  }
  void settle() { pump_for(std::chrono::milliseconds(20)); }
  bool key_is_down(hm::fw::SimKey key) {
    Display* display = GDK_DISPLAY_XDISPLAY(gdk_display_get_default());
    XSync(display, False);
    char keys[32] = {};
    XQueryKeymap(display, keys);
    const KeyCode code = XKeysymToKeycode(display, keysym_of(key));
    return (keys[code / 8] & (1 << (code % 8))) != 0;
  }
  std::optional<std::string> focused_selection() { return expectation("HM_X11IO_COPY"); }
  // The main loop does not run, as in the grab: GTK has not yet heard that we lost the clipboard
  // when we read it.
  void wait_for_copy() { g_usleep(50'000); }

  static KeySym keysym_of(hm::fw::SimKey key) {
    switch (key) {
      case hm::fw::SimKey::kControl:
        return XK_Control_L;
      case hm::fw::SimKey::kShift:
        return XK_Shift_L;
      case hm::fw::SimKey::kAlt:
        return XK_Alt_L;
      case hm::fw::SimKey::kC:
        return XK_c;
    }
    return NoSymbol;
  }

  std::unique_ptr<hm::fw::Platform> platform = hm::fw::create_default_platform();
};

// The X11 shortcut registry as the shared contract sees it. Another program is a second X
// connection of ours, which the server treats as another client; presses are typed with XTest.
struct GtkShortcutDesktop {
  ~GtkShortcutDesktop() {
    if (rival != nullptr) XCloseDisplay(rival);
  }
  hm::fw::Platform& platform() { return *gtk; }
  void hold_elsewhere(const hm::fw::Shortcut& s) {
    rival = XOpenDisplay(nullptr);
    ASSERT_NE(rival, nullptr);
    ASSERT_EQ(s.to_string(), "Ctrl+Alt+C") << "the rival grabs only the suite's shortcut";
    const KeyCode code = XKeysymToKeycode(rival, XK_c);
    XGrabKey(rival, code, ControlMask | Mod1Mask, DefaultRootWindow(rival), False, GrabModeAsync,
             GrabModeAsync);
    XSync(rival, False);
  }
  void press(const hm::fw::Shortcut& s) {
    ASSERT_EQ(s.to_string(), "Ctrl+Alt+C") << "typed with the simulator's keys";
    auto keys = gtk->create_key_simulator();
    ASSERT_TRUE(keys.ok()) << keys.error().text();
    auto& k = **keys;
    ASSERT_TRUE(k.press(hm::fw::SimKey::kControl).ok());
    ASSERT_TRUE(k.press(hm::fw::SimKey::kAlt).ok());
    ASSERT_TRUE(k.click(hm::fw::SimKey::kC).ok());
    ASSERT_TRUE(k.release(hm::fw::SimKey::kAlt).ok());
    ASSERT_TRUE(k.release(hm::fw::SimKey::kControl).ok());
  }
  void settle() { pump_for(std::chrono::milliseconds(20)); }

  std::unique_ptr<hm::fw::Platform> gtk = hm::fw::create_default_platform();
  Display* rival = nullptr;
};

// The libcurl client as the shared contract sees it: test_x11_io.py serves the suite's paths
// over HTTPS (with the build's test CA) at HM_X11IO_HTTPS; the silent server is a socket here
// that never accepts.
struct GtkNetwork {
  GtkNetwork() {
    silent = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    if (silent < 0 || bind(silent, reinterpret_cast<sockaddr*>(&address), size) != 0 ||
        listen(silent, 4) != 0 ||
        getsockname(silent, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
      ADD_FAILURE() << "no loopback socket";
      return;
    }
    silent_port = ntohs(address.sin_port);
  }
  ~GtkNetwork() {
    if (silent >= 0) close(silent);
  }
  std::unique_ptr<hm::fw::HttpClientBackend> client(int max_redirects) {
    auto made = gtk->create_http_client({"harrowmint-contract", max_redirects});
    EXPECT_TRUE(made.ok()) << made.error().text();
    return made ? std::move(made).value() : nullptr;
  }
  std::string server() {
    const auto base = expectation("HM_X11IO_HTTPS");
    EXPECT_TRUE(base) << "needs the test feed's address";
    return base.value_or("https://127.0.0.1:1");
  }
  std::string silent_server() {
    return "https://127.0.0.1:" + std::to_string(silent_port) + "/latest.json";
  }
  void wait_for_silent_request() {
    pollfd waiting{silent, POLLIN, 0};
    poll(&waiting, 1, 10'000);  // a connection is queued: the client now waits for an answer
  }

  std::unique_ptr<hm::fw::Platform> gtk = hm::fw::create_default_platform();
  int silent = -1;
  int silent_port = 0;
};

}  // namespace

namespace hm::contract {
INSTANTIATE_TYPED_TEST_SUITE_P(Gtk, ClipboardContract, GtkDesktop);
INSTANTIATE_TYPED_TEST_SUITE_P(Gtk, KeySimulatorContract, GtkDesktop);
INSTANTIATE_TYPED_TEST_SUITE_P(Gtk, GlobalShortcutContract, GtkShortcutDesktop);
INSTANTIATE_TYPED_TEST_SUITE_P(Gtk, HttpClientContract, GtkNetwork);
INSTANTIATE_TYPED_TEST_SUITE_P(Gtk, ForegroundWindowContract, X11FrontDesktop);
}  // namespace hm::contract

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  if (!gtk_init_check(&argc, &argv)) {
    fprintf(stderr, "x11_io_contract: no X display\n");
    return 77;
  }
  return RUN_ALL_TESTS();
}
