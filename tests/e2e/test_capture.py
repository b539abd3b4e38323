"""Quick capture on the real program: the shortcut opens the capture window on the capture page."""
import subprocess
import sys
import time
import unittest
from pathlib import Path
from urllib.parse import parse_qs

sys.path.insert(0, str(Path(__file__).resolve().parent))

from harness.case import ProgramTestCase  # noqa: E402
from harness.wait import poll  # noqa: E402

TITLE = "^Quick capture — Harrowmint$"
FLAGS = ("hadSelection", "duplicate", "truncated")
SOURCE_TITLE = "Capture source"
# Debian's interpreter: python3-gi is installed for it.
GI_PYTHON = "/usr/bin/python3" if Path("/usr/bin/python3").exists() else sys.executable

# A window of another program with its text selected; Ctrl+C copies it as any editor would.
SOURCE_APP = r"""
import sys
import gi
gi.require_version("Gtk", "3.0")
from gi.repository import GLib, Gtk
win = Gtk.Window(title="Capture source")
entry = Gtk.Entry(text=sys.argv[1])
win.add(entry)
# Focus changes move the selection, so it is made whenever the window gains the focus.
win.connect("focus-in-event", lambda *a: entry.select_region(0, -1))
win.connect("destroy", Gtk.main_quit)
win.show_all()
GLib.idle_add(lambda: print("ready", flush=True))
Gtk.main()
"""


class CaptureWindowTest(ProgramTestCase):
    def start(self):
        """A program whose setup has finished: the shortcut is held and the main window is up."""
        prog = self.launch()
        self.watcher.wait_for_item(30)
        self.desktop.wait_for_window(name="^Harrowmint$", pid=prog.pid, timeout=30)
        return prog

    def capture_requests(self):
        """Loads of the capture page that carry a capture (the full address, not the base one)."""
        return [r for r in self.server.requests("/capture") if "hadSelection" in parse_qs(r.query)]

    def press_shortcut(self, clear_modifiers=True):
        if clear_modifiers:
            self.desktop.key("ctrl+shift+f")
        else:
            # Leaves Num Lock as it is, so the press arrives with the lock modifier set.
            self.desktop._run("xdotool", "key", "ctrl+shift+f")

    def assert_opens_on_the_capture_page(self, prog, clear_modifiers=True):
        self.press_shortcut(clear_modifiers)
        request = poll(self.capture_requests, 20,
                       message=f"the capture page was not loaded\n{prog.output_tail()}")[0]
        query = parse_qs(request.query, keep_blank_values=True)
        self.assertEqual(query["source"], ["desktop"])
        for flag in FLAGS:
            self.assertIn(query[flag][0], ("true", "false"), flag)
        self.assertIn("sourceApp", query)
        self.assertIn("sourceTitle", query)
        self.assertEqual(request.query.split("&")[0], "source=desktop")
        return self.desktop.wait_for_window(name=TITLE, pid=prog.pid, timeout=20)

    def test_capture_shortcut_opens_the_capture_window_then_only_focuses_it(self):
        prog = self.start()
        wid = self.assert_opens_on_the_capture_page(prog)
        self.assertTrue(self.desktop.geometry(wid).mapped)
        loads = len(self.server.requests("/capture"))
        shown = self.desktop.search(name=TITLE, pid=prog.pid)

        self.press_shortcut()
        # A second grab would reload the page within a second; give it well over that.
        time.sleep(3)
        self.assertEqual(len(self.server.requests("/capture")), loads, "the shown window was reloaded")
        self.assertEqual(self.desktop.search(name=TITLE, pid=prog.pid), shown, "another window came")
        self.assertTrue(prog.running(), prog.output_tail())

    def test_capture_carries_the_text_selected_in_the_window_in_front(self):
        # Another program: the grab holds the shell's own event loop, so its own pages cannot copy.
        text = "Grabbed from elsewhere & more"
        source = self.session.spawn([GI_PYTHON, "-c", SOURCE_APP, text], name="source",
                                    stdout=subprocess.PIPE)
        self.addCleanup(source.kill)
        self.assertEqual(source.stdout.readline().strip(), b"ready")
        prog = self.start()
        self.desktop.activate(self.desktop.wait_for_window(name=f"^{SOURCE_TITLE}$", timeout=10))

        self.press_shortcut()
        request = poll(self.capture_requests, 20, message="the capture page was not loaded")[0]
        query = parse_qs(request.query, keep_blank_values=True)
        if query["hadSelection"] == ["false"] and "key simulation unavailable" in prog.stderr():
            self.skipTest("no key simulation on this display")
        self.assertEqual(query.get("initialText"), [text], (query, prog.output_tail()))
        self.assertEqual([query[f][0] for f in FLAGS], ["true", "false", "false"])
        self.assertEqual(query["sourceTitle"], [SOURCE_TITLE])

    def test_capture_shortcut_works_with_num_lock_on(self):
        prog = self.start()
        self.desktop._run("xdotool", "key", "Num_Lock")
        poll(lambda: "Num Lock:    on" in self.desktop._run("xset", "q").stdout, 5,
             message="Num Lock did not turn on")
        self.assert_opens_on_the_capture_page(prog, clear_modifiers=False)
        self.assertTrue(prog.running(), prog.output_tail())


if __name__ == "__main__":
    unittest.main()
