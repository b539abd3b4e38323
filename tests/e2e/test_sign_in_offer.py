"""The offer to start at sign-in: asked once, on the first focus after the page reported a task."""
import json
import re
import sys
import time
import unittest
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))

from harness.case import ProgramTestCase  # noqa: E402
from harness.fixture_server import invoke_script  # noqa: E402
from harness.wait import poll  # noqa: E402

from gi.repository import GLib  # noqa: E402

TITLE = "^Harrowmint$"
MWM_HINTS_FUNCTIONS, MWM_FUNC_MOVE, MWM_FUNC_CLOSE = 1, 4, 32
SET_PRESENCE = invoke_script("presence", "set-presence", {"id": 7, "now": "Write the report"})


class SignInOfferTest(ProgramTestCase):
    def setUp(self):
        super().setUp()
        self.server.set_page_script("/desktop-auth", SET_PRESENCE)

    def start(self, name="harrowmint"):
        """A running program whose page has reported a task; returns (program, item, main window)."""
        started = time.time()
        prog = self.launch(name=name)
        item = self.watcher.wait_for_item(30)
        wid = poll(lambda: [w for w in self.desktop.search(name=TITLE) if not self.is_dialog(w)], 30,
                   message="no main window")[0]
        reply = self.server.wait_for_report("presence", 60, since=started)
        self.assertTrue(reply.ok, reply.error)
        return prog, item, wid

    def refocus(self, item, wid):
        """The main window loses and gains the focus: hidden, then opened from the tray."""
        self.desktop.close(wid)
        poll(lambda: not self.desktop.geometry(wid).mapped, 15, message="the main window stayed shown")
        item.click("Open Harrowmint")
        poll(lambda: self.desktop.geometry(wid).mapped, 15, message="the main window did not come back")

    def is_dialog(self, wid):
        # The question bears the main window's title; its window type tells them apart.
        return "_NET_WM_WINDOW_TYPE_DIALOG" in self.desktop.prop(wid, "_NET_WM_WINDOW_TYPE")

    def questions(self, wid):
        return [w for w in self.desktop.search(name=TITLE) if w != wid and self.is_dialog(w)]

    def wait_for_question(self, wid):
        return poll(lambda: self.questions(wid), 20, message="no question was shown")[0]

    def assert_no_question(self, wid, seconds=3.0):
        deadline = time.monotonic() + seconds
        while time.monotonic() < deadline:
            self.assertEqual(self.questions(wid), [], "the question was shown")
            time.sleep(0.2)

    def sign_in_item(self, item):
        return next(n for n in item.menu_items() if n.label == "Start at sign-in")

    def quit(self, prog, item):
        try:
            item.click("Quit Harrowmint")
        except GLib.Error as e:
            if "NoReply" not in e.message:  # the program may be gone before its reply
                raise
        self.assertEqual(prog.wait(30), 0, prog.output_tail())
        self.watcher.wait_for_unregistered()

    def assert_offer_recorded(self):
        marker = self.session.app_config_dir / "autostart-asked"
        self.assertEqual(marker.read_bytes(), b"1")
        prefs = json.loads((self.session.app_config_dir / "desktop-prefs.json").read_text())
        self.assertIs(prefs["autostartAsked"], True)

    def test_yes_enables_start_at_sign_in_and_no_later_run_asks_again(self):
        prog, item, wid = self.start()
        self.refocus(item, wid)
        question = self.wait_for_question(wid)
        self.assert_offer_recorded()
        self.assertEqual(self.sign_in_item(item).toggle_state, 0)

        self.desktop.key("alt+y", window=question)
        poll(lambda: self.questions(wid) == [], 15, message="the question stayed open")
        poll(lambda: self.session.autostart_file.is_file(), 15, message="no sign-in entry was written")
        self.assertIn("--autostart", self.session.autostart_file.read_text())
        poll(lambda: self.sign_in_item(item).toggle_state == 1, 15,
             message="the tray item is not checked")

        self.refocus(item, wid)  # once per run
        self.assert_no_question(wid)
        self.quit(prog, item)

        prog, item, wid = self.start(name="harrowmint-again")
        self.refocus(item, wid)
        self.assert_no_question(wid)
        self.assertTrue(prog.running(), prog.output_tail())

    def test_escape_answers_no_and_changes_nothing(self):
        prog, item, wid = self.start()
        self.refocus(item, wid)
        question = self.wait_for_question(wid)
        # A question to answer: it asks to be moved and closed only (Motif functions, which
        # window managers other than openbox honour in full), and openbox, which keeps minimise
        # for every dialog, offers neither maximise nor resize.
        hints = self.desktop.prop(question, "_MOTIF_WM_HINTS")
        self.assertTrue(hints, "no Motif hints")
        flags, functions = (int(v, 16) for v in hints.split(", ")[:2])
        self.assertTrue(flags & MWM_HINTS_FUNCTIONS, "no Motif functions")
        self.assertEqual(functions, MWM_FUNC_MOVE | MWM_FUNC_CLOSE)
        actions = set(re.findall(r"_NET_WM_ACTION_\w+",
                                 self.desktop.prop(question, "_NET_WM_ALLOWED_ACTIONS")))
        self.assertLessEqual({"_NET_WM_ACTION_CLOSE", "_NET_WM_ACTION_MOVE"}, actions)
        self.assertEqual(actions & {"_NET_WM_ACTION_MAXIMIZE_HORZ", "_NET_WM_ACTION_MAXIMIZE_VERT",
                                    "_NET_WM_ACTION_RESIZE"}, set())
        self.assertIn("Icon (48 x 48)", self.desktop.prop(question, "_NET_WM_ICON"))
        self.desktop.key("Escape", window=question)
        poll(lambda: self.questions(wid) == [], 15, message="the question stayed open")
        self.assertTrue(prog.running(), prog.output_tail())
        self.assertFalse(self.session.autostart_file.exists())
        self.assertEqual(self.sign_in_item(item).toggle_state, 0)
        self.assert_offer_recorded()


if __name__ == "__main__":
    unittest.main()
