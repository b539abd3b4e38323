"""The main window: hidden on close and at sign-in, and back at its stored size and place."""
import json
import re
import sys
import time
import unittest
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))

from harness.case import ProgramTestCase  # noqa: E402
from harness.fixture_server import invoke_script  # noqa: E402
from harness.key_grab import try_grab  # noqa: E402
from harness.wait import poll  # noqa: E402


TITLE = "^Harrowmint$"
ROOT_EVENT = re.compile(r"^(ConfigureNotify|MapNotify) event.*\n\s+event 0x[0-9a-f]+, "
                        r"window (0x[0-9a-f]+)(?:, \(-?\d+,-?\d+\), width (\d+), height (\d+))?",
                        re.M)


def frame_sizes(log, frame):
    """The frame's size when it was first mapped, and every size it was configured to after,
    as the root window saw them."""
    at_map, after = None, []
    last = None
    for kind, window, width, height in ROOT_EVENT.findall(log):
        if int(window, 16) != frame:
            continue
        if kind == "ConfigureNotify":
            last = (int(width), int(height))
            if at_map is not None:
                after.append(last)
        elif at_map is None:
            at_map = last
    return at_map, after


class MainWindowTest(ProgramTestCase):
    def start(self, *args, name="harrowmint"):
        """A started program once its tray item is on the bus: setup has made the window and the shortcut."""
        prog = self.launch(*args, name=name)
        item = self.watcher.wait_for_item(30)
        return prog, item

    def main_window(self, visible=True):
        # Titles are unique on the test desktop; xdotool would OR a pid condition with them.
        return self.desktop.wait_for_window(name=TITLE, visible=visible, timeout=30)

    def assert_stays_hidden(self, seconds=3.0):
        deadline = time.monotonic() + seconds
        while time.monotonic() < deadline:
            self.assertEqual(self.desktop.search(name=TITLE), [], "the main window was shown")
            time.sleep(0.2)

    def test_close_hides_the_window_and_the_program_goes_on(self):
        prog, item = self.start()
        wid = self.main_window()
        self.desktop.close(wid)
        poll(lambda: not self.desktop.geometry(wid).mapped, 15, message="the main window is still shown")
        self.assertTrue(prog.running(), prog.output_tail())
        self.assertEqual(len(self.watcher.live_items()), 1, "the tray item left the bus")
        self.assertIsNone(try_grab(self.session), "Ctrl+Shift+F is no longer held by the program")

        item.click("Open Harrowmint")
        self.assertEqual(self.main_window(), wid, "another window came instead of the same one")

    def test_start_at_sign_in_keeps_the_window_hidden(self):
        # A first run stores the window as visible; the start at sign-in hides it all the same.
        prog, item = self.start()
        self.main_window()
        self.quit_from_tray(prog, item)

        started = time.time()
        prog, item = self.start("--autostart", name="harrowmint-autostart")
        # The hidden window's start page opens the web application all the same.
        self.server.wait_for_request("/desktop-auth", 60, since=started)
        self.main_window(visible=False)
        self.assert_stays_hidden()
        self.assertIsNone(try_grab(self.session), "Ctrl+Shift+F is not held by the program")

        item.click("Open Harrowmint")
        self.main_window()

    def test_capture_done_in_the_hidden_window_leaves_it_hidden(self):
        # Focusing the main window never shows it: the page of a start at sign-in reports a
        # capture while nobody has opened the window.
        self.server.set_page_script("/desktop-auth", invoke_script("done", "capture-done", {"saved": True}))
        self.start("--autostart")
        done = self.server.wait_for_report("done", 60)
        self.assertTrue(done.ok, done.error)
        self.main_window(visible=False)
        self.assert_stays_hidden()

    def test_window_comes_back_at_its_stored_size_and_place(self):
        prog, item = self.start()
        wid = self.main_window()
        # Neither the centred place nor the first-run size.
        self.desktop._run("xdotool", "windowsize", str(wid), "900", "640")
        self.desktop._run("xdotool", "windowmove", str(wid), "150", "120")

        def settled():
            g = self.desktop.geometry(wid)
            return g if (g.width, g.height) == (900, 640) and g.x < 300 and g.y < 300 else None

        poll(settled, 15, message="the window manager did not move and resize the window")
        time.sleep(0.5)  # the window manager's last configure reaches the program
        placed = self.desktop.geometry(wid)
        self.quit_from_tray(prog, item)
        self.assertTrue((self.session.app_config_dir / ".window-state.json").is_file())

        self.start(name="harrowmint-2")
        wid = self.main_window()
        poll(lambda: self.desktop.geometry(wid) == placed, 15,
             message=f"the main window is not back at {placed}")

    def top_level(self, wid):
        """The child of the root window that holds wid: the window manager's frame."""
        while True:
            out = self.desktop._run("xwininfo", "-tree", "-id", str(wid)).stdout
            root = int(re.search(r"Root window id: (0x[0-9a-f]+)", out).group(1), 16)
            parent = int(re.search(r"Parent window id: (0x[0-9a-f]+)", out).group(1), 16)
            if parent == root:
                return wid
            wid = parent

    def test_window_first_appears_at_its_stored_size(self):
        stored = {"main": {"decorated": True, "fullscreen": False, "maximized": False,
                           "visible": True, "width": 900, "height": 600, "x": 150, "y": 120}}
        state_file = self.session.app_config_dir / ".window-state.json"
        # The window manager maps the frame at the size the window asks for first; a size that
        # comes after the map shows as a jump. It is a race, so several starts.
        for n in range(4):
            state_file.parent.mkdir(parents=True, exist_ok=True)
            state_file.write_text(json.dumps(stored))
            log = Path(self.session.logs) / f"root-events-{n}.out"
            with open(log, "wb") as out:
                watcher = self.session.spawn(["stdbuf", "-oL", "xev", "-root", "-event",
                                              "substructure"], name=f"xev-{n}", stdout=out)
            self.addCleanup(watcher.kill)
            time.sleep(0.3)  # xev selects its events before the program starts
            prog, item = self.start(name=f"harrowmint-{n}")
            wid = self.main_window()
            poll(lambda: (self.desktop.geometry(wid).width, self.desktop.geometry(wid).height)
                 == (900, 600), 15, message="the window never took its stored size")
            time.sleep(0.5)  # a late resize would come by now
            frame = self.top_level(wid)
            at_map, after = frame_sizes(log.read_text(), frame)
            self.assertIsNotNone(at_map, f"start {n}: no map of the frame seen")
            self.assertEqual(set(after) - {at_map}, set(),
                             f"start {n}: the window appeared at {at_map} and then changed size")
            self.quit_from_tray(prog, item)
            watcher.kill()


if __name__ == "__main__":
    unittest.main()
