"""The tray icon on the session bus and the system-wide capture shortcut, on the real program."""
import re
import sys
import time
import unittest
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))

from harness.case import ProgramTestCase  # noqa: E402
from harness.dbus_tray import FakeWatcher  # noqa: E402
from harness.key_grab import CONTROL, SHIFT, try_grab  # noqa: E402

EMPTY_TASK_MENU = [
    # (label, is a check item)
    ("Show Now pill", True),
    ("Stop reminders", True),
    ("Quick capture  (Ctrl/Cmd+Shift+F)", False),
    ("Open Harrowmint", False),
    ("Start at sign-in", True),
    ("Quit Harrowmint", False),
]


class TrayTest(ProgramTestCase):
    def setUp(self):
        super().setUp()
        self.prog = self.launch()
        self.item = self.watcher.wait_for_item(30)

    def test_item_shows_the_empty_task(self):
        reg = self.watcher.wait_for_registration()
        self.assertEqual(reg.service, f"org.kde.StatusNotifierItem-{self.prog.pid}-1")
        props = self.item.properties()
        self.assertEqual(props["Id"], "main-tray")
        self.assertEqual(props["Category"], "ApplicationStatus")
        self.assertEqual(props["Status"], "Active")
        self.assertEqual(props["Title"], "")
        self.assertEqual(props["ToolTip"][2], "Harrowmint")
        self.assertTrue(props["ItemIsMenu"], "a left click must open the menu")
        self.assertEqual(props["Menu"], "/MenuBar")
        pixmaps = self.item.icon_pixmaps()
        for width, height, argb in pixmaps:
            self.assertEqual(len(argb), width * height * 4)
            self.assertTrue(any(argb[i] for i in range(0, len(argb), 4)), "every pixel transparent")
        # A panel of 16 to 48 px and a high-density one each find a size to scale down from.
        self.assertEqual([(w, h) for w, h, _ in pixmaps],
                         [(s, s) for s in (16, 22, 24, 32, 48, 64, 128, 256)])

        nodes = self.item.menu_items()
        self.assertEqual([(n.label, n.props.get("toggle-type") == "checkmark") for n in nodes],
                         EMPTY_TASK_MENU)
        for node in nodes:
            self.assertTrue(node.enabled, node.label)
            if node.props.get("toggle-type"):
                self.assertEqual(node.toggle_state, 0, node.label)

    def test_the_main_window_offers_its_icon_at_every_size(self):
        wid = self.desktop.wait_for_window(name="^Harrowmint$", timeout=30)
        # xprop cuts a long property short unless told otherwise; all sizes take about 360 kB.
        icons = self.session.run(["xprop", "-len", "4000000", "-id", str(wid), "_NET_WM_ICON"])
        sizes = re.findall(r"Icon \((\d+) x (\d+)\)", icons.stdout)
        # A title bar draws 16 or 24 px, a task switcher 48 or more: each scales down, never up.
        self.assertEqual(sorted({int(w) for w, h in sizes if w == h}),
                         [16, 22, 24, 32, 48, 64, 128, 256])

    def test_quit_item_ends_the_program_with_status_0(self):
        self.item.click("Quit Harrowmint")
        self.assertEqual(self.prog.wait(20), 0)
        self.watcher.wait_for_unregistered()

    def test_clicks_on_the_icon_itself_do_nothing(self):
        # The main window closed to the tray, so a click that opened or toggled it would show.
        main = self.desktop.wait_for_window(name="^Harrowmint$", timeout=30)
        self.desktop.close(main)
        self.desktop.wait_for_no_window(name="^Harrowmint$", timeout=10)
        before = [(n.label, n.toggle_state) for n in self.item.menu_items()]
        self.item.activate(10, 10)
        self.item.secondary_activate(10, 10)
        # The control: a menu click sent after the icon clicks is handled after them, so once its
        # pill shows, anything the clicks did on the main thread has happened; a second more
        # gives work they might have started elsewhere its time.
        self.item.click("Show Now pill")
        pill = self.desktop.wait_for_window(name="^Harrowmint — Now$", timeout=30)
        time.sleep(1)
        self.assertTrue(self.prog.running(), self.prog.output_tail())
        # Every window of ours carries the name: the main window, the pill, the capture window.
        self.assertEqual(self.desktop.search(name="Harrowmint"), [pill],
                         "a click on the icon opened a window")
        after = [(n.label, n.toggle_state) for n in self.item.menu_items()]
        self.assertEqual(after, [("Hide Now pill", 1) if label == "Show Now pill" else (label, state)
                                 for label, state in before],
                         "a click on the icon changed a switch")


class NoTrayHostTest(ProgramTestCase):
    tray = False

    def test_icon_appears_when_a_tray_host_starts_later(self):
        prog = self.launch()
        prog.wait_for_output(r"no system tray host on this session yet", timeout=30)
        self.desktop.wait_for_window(name="Harrowmint", timeout=30)
        self.assertTrue(prog.running())
        watcher = self.enterContext(FakeWatcher(self.session.bus_address))
        item = watcher.wait_for_item(30)
        self.assertEqual(item.id, "main-tray")
        self.assertTrue(prog.running())


class CaptureShortcutTest(ProgramTestCase):
    def rival(self, lock_bits):
        proc = try_grab(self.session, "f", CONTROL | SHIFT | lock_bits, name="rival")
        self.assertIsNotNone(proc, "the rival could not take Ctrl+Shift+F")
        return proc

    def test_shortcut_held_by_another_program_ends_setup_with_101(self):
        num_lock = 16  # Mod2 on Xvfb's map: one lock variant alone must already make it fail
        for bits in (0, num_lock):
            with self.subTest(lock_bits=bits):
                rival = self.rival(bits)
                prog = self.launch(name=f"harrowmint-{bits}")
                self.assertEqual(prog.wait(30), 101, prog.output_tail())
                self.assertIn("already held by another program", prog.stderr())
                self.assertEqual(self.watcher.live_items(), [], "tray built after a failed setup")
                rival.kill()
                rival.wait()


if __name__ == "__main__":
    unittest.main()
