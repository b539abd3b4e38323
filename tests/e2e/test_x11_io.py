"""The GTK backend's clipboard, key simulator and foreground window on the test desktop.

hm_x11_io_contract (HARROWMINT_E2E_X11_IO) holds the checks; each test here sets up the other
programs it needs and tells it what to expect.
"""
import os
import re
import sys
import unittest
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))

from harness.contract_binary import ContractBinaryCase  # noqa: E402
from harness.other_programs import GI_PYTHON  # noqa: E402
from harness.program import Desktop  # noqa: E402
from harness.x11_owners import SLOW_OWNER  # noqa: E402
from harness.session import Session  # noqa: E402
from harness.update_feed import Route, UpdateFeed, feed_setup  # noqa: E402
from harness.wait import poll  # noqa: E402


# Another GTK program: `clipboard TEXT [N]` owns the clipboard with TEXT (N times over); `window TITLE [ENTRY]` shows a
# window, with an entry whose whole text is selected when ENTRY is given; `read-then-take TEXT`
# prints the clipboard's UTF8_STRING bytes in hex, then owns the clipboard with TEXT.
OTHER_PROGRAM = r"""
import sys
import gi
gi.require_version("Gdk", "3.0")
gi.require_version("Gtk", "3.0")
from gi.repository import Gdk, GLib, Gtk

mode, text = sys.argv[1], sys.argv[2]
board = Gtk.Clipboard.get(Gdk.SELECTION_CLIPBOARD)
if mode == "clipboard":
    board.set_text(text * int(sys.argv[3]) if len(sys.argv) > 3 else text, -1)
elif mode == "read-then-take":
    data = board.wait_for_contents(Gdk.Atom.intern("UTF8_STRING", False))
    print("read", data.get_data().hex() if data else "nothing", flush=True)
    board.set_text(text, -1)
else:
    win = Gtk.Window(title=text)
    win.set_default_size(300, 80)
    if len(sys.argv) > 3:
        entry = Gtk.Entry(text=sys.argv[3])
        win.add(entry)
        win.connect("focus-in-event", lambda *a: entry.select_region(0, -1))
    win.connect("destroy", Gtk.main_quit)
    win.show_all()
GLib.idle_add(lambda: print("ready", flush=True))
Gtk.main()
"""

# An X client that takes the clipboard and never answers a request for it.
SILENT_OWNER = r"""
import ctypes, time
x = ctypes.CDLL("libX11.so.6")
x.XOpenDisplay.restype = ctypes.c_void_p
x.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
x.XDefaultRootWindow.restype = ctypes.c_ulong
x.XCreateSimpleWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong] + [ctypes.c_int] * 2 + \
    [ctypes.c_uint] * 3 + [ctypes.c_ulong] * 2
x.XCreateSimpleWindow.restype = ctypes.c_ulong
x.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
x.XInternAtom.restype = ctypes.c_ulong
x.XSetSelectionOwner.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_ulong]
x.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
d = x.XOpenDisplay(None)
w = x.XCreateSimpleWindow(d, x.XDefaultRootWindow(d), 0, 0, 1, 1, 0, 0, 0)
x.XSetSelectionOwner(d, x.XInternAtom(d, b"CLIPBOARD", 0), w, 0)
x.XSync(d, 0)
print("ready", flush=True)
time.sleep(600)
"""

class X11IoTest(ContractBinaryCase):
    binary_env = "HARROWMINT_E2E_X11_IO"

    def check(self, session, gtest_filter, **expect):
        """Runs the checks matching `gtest_filter`, telling them what to expect."""
        self.run_checks(session, gtest_filter, env=expect)

    def start_other(self, session, *args, name):
        session.spawn([GI_PYTHON, "-c", OTHER_PROGRAM, *args], name=name)
        poll(lambda: "ready" in session.log_text(name), 15.0,
             message=f"{name} did not start: {session.log_text(name)}")

    def test_clipboard_contract_and_text_copied_in_this_process(self):
        # The clipboard contract that the in-memory double also passes, and a text that another
        # of our windows copied.
        with Session(wm=False, dbus=False) as s:
            self.check(s, "Gtk/ClipboardContract/*:X11Io.ReadsTextCopiedInThisProcess")

    def test_global_shortcut_contract(self):
        # Register, refuse a second registration and a combination another client holds, and
        # hand a typed press to the main thread, as the in-memory registry does.
        with Session(wm=False, dbus=False) as s:
            self.check(s, "Gtk/GlobalShortcutContract/*")

    def test_http_client_contract(self):
        # The paths the shared suite names (tests/contract/http_client_contract.h), over HTTPS
        # with the build's test CA.
        endpoint, keys = feed_setup()
        with UpdateFeed(endpoint, keys) as feed, Session(wm=False, dbus=False) as s:
            plain = feed.base.replace("https:", "http:", 1)
            feed.serve("/final", Route(body=b"arrived"))
            feed.serve("/hop", Route(302, headers={"Location": "/final"}))
            feed.serve("/to-plain", Route(302, headers={"Location": plain + "/final"}))
            feed.serve("/loop", Route(302, headers={"Location": "/loop"}))
            self.check(s, "Gtk/HttpClientContract/*", HM_X11IO_HTTPS=feed.base)
            paths = feed.requested_paths()
            self.assertEqual(paths.count("/loop"), 11, "the first request and 10 redirects")
            self.assertEqual(paths.count("/final"), 1, "only the redirect within HTTPS went on")

    def test_another_programs_text_is_read(self):
        piece = "from another program: Gr\u00fc\u00dfe \u2713 \U0001F600 "
        # (row, copies of the piece): a large text comes in parts (INCR).
        for row, repeat in (("small", 1), ("large", 40000)):
            with self.subTest(row), Session(wm=False, dbus=False) as s:
                self.start_other(s, "clipboard", piece, str(repeat), name="owner")
                self.check(s, "X11Io.ReadsAnotherProgramsText", HM_X11IO_OTHER_TEXT=piece,
                           HM_X11IO_OTHER_REPEAT=str(repeat))

    def test_owner_that_never_answers_is_a_failed_read(self):
        with Session(wm=False, dbus=False) as s:
            s.spawn([GI_PYTHON, "-c", SILENT_OWNER], name="silent")
            poll(lambda: "ready" in s.log_text("silent"), 15.0, message=s.log_text("silent"))
            self.check(s, "X11Io.OwnerThatNeverAnswersIsAFailedRead", HM_X11IO_SILENT_OWNER="1")

    def test_read_from_a_slow_owner_fails_within_one_bound(self):
        # A per-step wait would follow a trickle without end, and wait twice for two refusals; an
        # owner gone mid-transfer sends no more parts.
        for row in ("trickle", "dies", "slow-refusal"):
            with self.subTest(row), Session(wm=False, dbus=False) as s:
                s.spawn([GI_PYTHON, "-c", SLOW_OWNER, row], name="slow")
                poll(lambda: "ready" in s.log_text("slow"), 15.0, message=s.log_text("slow"))
                self.check(s, "X11Io.SlowOwnerIsAFailedReadWithinTheBound",
                           HM_X11IO_SLOW_OWNER=row)

    def test_a_stalled_transfer_does_not_mix_into_the_next_owners_text(self):
        with Session(wm=False, dbus=False) as s:
            s.spawn([GI_PYTHON, "-c", SLOW_OWNER, "trickle"], name="stalled")
            poll(lambda: "ready" in s.log_text("stalled"), 15.0, message=s.log_text("stalled"))
            ours = s.spawn([self.binary, "--gtest_filter=X11Io.NextOwnersTextIsReadWhole*"],
                           env={"HM_X11IO_AFTER_STALL": "".join(f"p{i} " for i in range(8))},
                           name="ours")
            poll(lambda: "stalled" in s.log_text("ours"), 15.0, message=s.log_text("ours"))
            s.spawn([GI_PYTHON, "-c", SLOW_OWNER, "parts"], name="next")
            self.assertEqual(ours.wait(60), 0, s.log_text("ours"))
            self.assertIn("[  PASSED  ]", s.log_text("ours"))

    def test_other_programs_read_our_text_exactly_until_one_takes_it(self):
        served = "\0served:Gr\u00fc\u00dfe \U0001F600".encode()
        with Session(wm=False, dbus=False) as s:
            ours = s.spawn([self.binary, "--gtest_filter=X11Io.ServesItsTextUntil*"],
                           env={"HM_X11IO_TAKEN": "taken"}, name="ours")
            poll(lambda: "serving" in s.log_text("ours"), 15.0,
                 message=f"no text served: {s.log_text('ours')}")
            self.start_other(s, "read-then-take", "taken", name="reader")
            self.assertIn(f"read {served.hex()}\n", s.log_text("reader"))
            self.assertEqual(ours.wait(60), 0, s.log_text("ours"))
            self.assertNotIn("[  SKIPPED ]", s.log_text("ours"))

    def test_active_window_is_described(self):
        python_name = Path(os.path.realpath(GI_PYTHON)).stem
        # (what runs, its title, the expected application name)
        rows = [
            ("xmessage: WM_NAME and WM_CLASS", ["xmessage", "-title", "Quarterly notes", "Call back"],
             "Quarterly notes", "xmessage"),
            ("GTK: _NET_WM_NAME and _NET_WM_PID", [GI_PYTHON, "-c", OTHER_PROGRAM, "window",
                                                    "Notizen \u00fcber \u2713"],
             "Notizen \u00fcber \u2713", python_name),
        ]
        for row, argv, title, app in rows:
            with self.subTest(row), Session() as s:
                proc = s.spawn(argv, name="front")
                desktop = Desktop(s)
                # Beside parallel files another program's window may take long to come up.
                wid = poll(lambda: desktop.search(name=f"^{re.escape(title)}$"), 30.0,
                           message=lambda: f"no window {title!r}:\n{s.log_text('front')}\n"
                                           f"{desktop.describe()}")[0]
                desktop.activate(wid)
                self.check(s, "X11Io.DescribesTheActiveWindow", HM_X11IO_TITLE=title,
                           HM_X11IO_APP=app)
                self.assertIsNone(proc.poll())

    def test_no_active_window_is_a_failure(self):
        with Session() as s:
            self.check(s, "X11Io.NoActiveWindowIsAFailure", HM_X11IO_NO_ACTIVE="1")

    def test_foreground_window_contract(self):
        # The window in front, its terminal-ness and its selection, as the in-memory double
        # gives them: the checks make the other programs (X connections of their own) and set
        # the active window as a window manager would, so none runs here.
        with Session(wm=False, dbus=False) as s:
            self.check(s, "Gtk/ForegroundWindowContract/*")

    def test_keyboard_focus_is_ours_only_in_our_own_window(self):
        with Session(wm=False, dbus=False) as s:
            self.start_other(s, "window", "Other window", "some words", name="other")
            desktop = Desktop(s)
            wid = desktop.wait_for_window(name="^Other window$")
            s.run(["xdotool", "windowfocus", "--sync", str(wid)])
            self.check(s, "X11Io.KeyboardFocusIsOursOnlyInOurOwnWindow", HM_X11IO_OTHER_FOCUSED="1")

    def test_ctrl_c_reaches_the_focused_program_and_keys_go_up(self):
        with Session() as s:
            self.start_other(s, "window", "Entry window", "selected words", name="focused")
            desktop = Desktop(s)
            desktop.activate(desktop.wait_for_window(name="^Entry window$"))
            # The key simulator contract, with a program that copies on Ctrl+C.
            self.check(s, "Gtk/KeySimulatorContract/*", HM_X11IO_COPY="selected words")


if __name__ == "__main__":
    unittest.main()
