"""Quick capture with a terminal in front: the selected line is taken, and the job it runs lives on."""
import json
import re
import subprocess
import sys
import time
import unittest
from pathlib import Path
from urllib.parse import parse_qs

sys.path.insert(0, str(Path(__file__).resolve().parent))

from harness.case import ProgramTestCase  # noqa: E402
from harness.other_programs import CLIPBOARD_TOOL, GI_PYTHON, SOURCE_APP, SOURCE_TITLE  # noqa: E402
from harness.wait import poll  # noqa: E402

TERMINAL_TITLE = "Long job"
LINE = "capture this line"
# The job a user would lose to an interrupt; exec, so the terminal's child is the job itself.
JOB = ["sh", "-c", f'printf "{LINE}\\n"; exec sleep 600']

# The PRIMARY selection's text as another program pastes it with a middle click (JSON, null when
# there is none).
READ_PRIMARY = r"""
import json
import gi
gi.require_version("Gdk", "3.0")
gi.require_version("Gtk", "3.0")
from gi.repository import Gdk, Gtk
print(json.dumps(Gtk.Clipboard.get(Gdk.SELECTION_PRIMARY).wait_for_text()), flush=True)
"""

# A window with nothing selectable that copies a fixed text on Ctrl+C, as an application whose
# selection is not offered apart from the clipboard.
COPIES_ON_CTRL_C = r"""
import sys
import gi
gi.require_version("Gdk", "3.0")
gi.require_version("Gtk", "3.0")
from gi.repository import Gdk, GLib, Gtk
win = Gtk.Window(title="Copies on Ctrl+C")
win.set_default_size(300, 80)
def key(_, event):
    if event.state & Gdk.ModifierType.CONTROL_MASK and Gdk.keyval_to_lower(event.keyval) == Gdk.KEY_c:
        Gtk.Clipboard.get(Gdk.SELECTION_CLIPBOARD).set_text(sys.argv[1], -1)
    return False
win.connect("key-press-event", key)
win.connect("destroy", Gtk.main_quit)
win.show_all()
GLib.idle_add(lambda: print("ready", flush=True))
Gtk.main()
"""


class TerminalCaptureTest(ProgramTestCase):
    def start(self):
        prog = self.launch()
        self.watcher.wait_for_item(30)
        self.desktop.wait_for_window(name="^Harrowmint$", pid=prog.pid, timeout=30)
        return prog

    def start_terminal(self):
        """An xterm running JOB; returns (terminal process, its window)."""
        terminal = self.session.spawn(
            ["xterm", "-title", TERMINAL_TITLE, "-geometry", "60x8+200+200", "-e", *JOB],
            name="xterm")
        self.addCleanup(terminal.kill)
        window = self.desktop.wait_for_window(name=f"^{TERMINAL_TITLE}$", timeout=15)
        poll(lambda: self.job_of(terminal), 10, message="the terminal's job did not start")
        return terminal, window

    def job_of(self, terminal):
        """The pid of the terminal's `sleep` job, None when it is gone."""
        for stat in Path("/proc").glob("[0-9]*/stat"):
            try:
                fields = stat.read_text().rsplit(")", 1)
                name = fields[0].split("(", 1)[1]
                ppid = int(fields[1].split()[1])
            except (OSError, IndexError, ValueError):
                continue  # a process that ended while the list was read
            if ppid == terminal.pid and name == "sleep":
                return int(stat.parent.name)
        return None

    def primary_text(self):
        return json.loads(self.session.run([GI_PYTHON, "-c", READ_PRIMARY], timeout=30).stdout)

    def clipboard_text(self):
        return json.loads(self.session.run([GI_PYTHON, "-c", CLIPBOARD_TOOL, "read"],
                                           timeout=30).stdout)

    def own_clipboard(self, text):
        """Another program copies `text` and keeps owning the clipboard."""
        owner = self.session.spawn([GI_PYTHON, "-c", CLIPBOARD_TOOL, "own", text],
                                   name="clipboard-owner", stdout=subprocess.PIPE)
        self.addCleanup(owner.kill)
        self.assertEqual(owner.stdout.readline().strip(), b"ready")
        poll(lambda: self.clipboard_text() == text, 10, message="the clipboard was not taken")

    def select_first_line(self, window):
        """Selects the terminal's first line with a triple click, as a user would; returns the
        selected text (xterm keeps the line's end with it)."""
        g = self.desktop.geometry(window)
        self.desktop.move_mouse(g.x + 30, g.y + 8)
        self.desktop._run("xdotool", "click", "--repeat", "3", "--delay", "60", "1")
        return poll(lambda: (lambda t: t if t and t.startswith(LINE) else None)(self.primary_text()),
                    10, message=f"the line was not selected: {self.primary_text()!r}")

    def capture(self, prog, window):
        """Presses the shortcut with `window` in front; the capture page's query."""
        self.desktop.activate(window)
        self.desktop.key("ctrl+shift+f")
        requests = poll(lambda: [r for r in self.server.requests("/capture")
                                 if "hadSelection" in parse_qs(r.query)], 20,
                        message=lambda: self.no_capture_page(prog))
        return parse_qs(requests[0].query, keep_blank_values=True)

    def assert_job_survives(self, terminal, job):
        # An interrupt sent with the grab's keys arrives within a fraction of a second.
        time.sleep(2)
        self.assertEqual(self.job_of(terminal), job, "the terminal's job was interrupted")
        self.assertIsNone(terminal.poll(), "the terminal closed")

    def test_selected_line_is_taken_and_the_job_lives_on(self):
        prog = self.start()
        terminal, window = self.start_terminal()
        job = self.job_of(terminal)
        selected = self.select_first_line(window)
        self.own_clipboard("the user's own copy")

        query = self.capture(prog, window)

        self.assertEqual((query.get("initialText"), query["hadSelection"]), ([selected], ["true"]),
                         f"{query}\n{prog.output_tail()}")
        self.assertEqual(query["sourceTitle"], [TERMINAL_TITLE])
        self.assert_job_survives(terminal, job)
        self.assertEqual(self.clipboard_text(), "the user's own copy")

    def test_nothing_selected_opens_an_empty_capture_and_the_job_lives_on(self):
        for row in ("nobody owns the selection", "another program owns the selection"):
            with self.subTest(row):
                self.server.clear()
                prog = self.start()
                terminal = None
                try:
                    if row == "another program owns the selection":
                        source = self.start_other(SOURCE_APP, "not from here", SOURCE_TITLE)
                        self.desktop.activate(source)
                        poll(lambda: self.primary_text() == "not from here", 10,
                             message="the other program did not take the selection")
                    terminal, window = self.start_terminal()
                    job = self.job_of(terminal)
                    self.desktop.activate(window)
                    if row == "another program owns the selection":
                        self.assertEqual(self.primary_text(), "not from here")

                    query = self.capture(prog, window)

                    self.assertEqual((query.get("initialText"), query["hadSelection"]),
                                     (None, ["false"]), f"{query}\n{prog.output_tail()}")
                    self.assert_job_survives(terminal, job)
                finally:
                    prog.stop()  # the next row starts its own
                    if terminal:
                        terminal.kill()

    def test_other_programs_keep_their_copy_and_the_users_clipboard(self):
        # (row, program in front, its title, expected text): one offers its selection apart from
        # the clipboard, the other only copies on Ctrl+C.
        rows = (("selection of its own", SOURCE_APP, SOURCE_TITLE, "selected elsewhere"),
                ("copy on Ctrl+C only", COPIES_ON_CTRL_C, "Copies on Ctrl+C", "copied on request"))
        for row, script, title, text in rows:
            with self.subTest(row):
                self.server.clear()
                self.own_clipboard("the user's own copy")
                prog = self.start()
                try:
                    window = self.start_other(script, text, title)

                    query = self.capture(prog, window)

                    self.assertEqual(query.get("initialText"), [text],
                                     f"{query}\n{prog.output_tail()}")
                    self.assertEqual(self.clipboard_text(), "the user's own copy")
                finally:
                    prog.stop()  # the next row starts its own

    def start_other(self, script, text, title):
        """Another program's window (one of the scripts above, given `text`); returns it."""
        other = self.session.spawn([GI_PYTHON, "-c", script, text], name="other",
                                   stdout=subprocess.PIPE)
        self.addCleanup(other.kill)
        self.assertEqual(other.stdout.readline().strip(), b"ready")
        return self.desktop.wait_for_window(name=f"^{re.escape(title)}$", pid=other.pid, timeout=10)

if __name__ == "__main__":
    unittest.main()
