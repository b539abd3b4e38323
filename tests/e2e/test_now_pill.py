"""The Now pill in the real program: shown from the tray, placed, fed the current task, dragged,
remembered across a restart, and never taking the focus."""
import json
import sys
import time
import unittest
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))

from harness.case import ProgramTestCase  # noqa: E402
from harness.fixture_server import invoke_script  # noqa: E402
from harness.wait import poll  # noqa: E402

PILL_TITLE = "^Harrowmint — Now$"
TASK = {"id": 7, "now": "Write the report", "stopAt": "17:30", "status": "in_progress"}


def start_program_with_task(case):
    """Launches the program in a ProgramTestCase; its page reports TASK and listens for done."""
    case.server.set_page_script("/desktop-auth", "\n".join([
        "await __e2e.listen('done', 'presence-done');",
        invoke_script("set-presence", "set-presence", TASK),
    ]))
    prog = case.launch()
    case.assertTrue(case.server.wait_for_report("done:listening", 60).ok)
    case.assertTrue(case.server.wait_for_report("set-presence", 30).ok)
    return prog


class NowPillTest(ProgramTestCase):
    def prefs(self):
        path = self.session.app_config_dir / "desktop-prefs.json"
        try:
            return json.loads(path.read_text())
        except (OSError, ValueError):
            return None

    def start_with_task(self):
        return start_program_with_task(self)

    def show_pill_from_tray(self):
        tray = self.watcher.wait_for_item(30)
        tray.click("Show Now pill")
        return tray, self.desktop.wait_for_window(name=PILL_TITLE, timeout=30)

    def test_tray_shows_the_pill_top_right_without_focus_and_its_button_marks_done(self):
        self.start_with_task()
        main = self.desktop.wait_for_window(name="^Harrowmint$", timeout=30)
        self.desktop.activate(main)
        tray, pill = self.show_pill_from_tray()

        geo = self.desktop.geometry(pill)
        self.assertEqual((geo.x, geo.y, geo.width, geo.height), (1600, 20, 300, 48))
        self.assertIn("_NET_WM_STATE_ABOVE", self.desktop.wm_state(pill))
        self.assertIn("_NET_WM_STATE_SKIP_TASKBAR", self.desktop.wm_state(pill))
        time.sleep(0.5)  # a focus change would have arrived by now
        self.assertEqual(self.desktop.active_window(), main, "showing the pill took the focus")
        self.assertTrue(poll(lambda: (self.prefs() or {}).get("pillVisible"), 10))
        self.assertEqual(tray.find_menu_item("Hide Now pill").label, "Hide Now pill")

        # The done button appears only once the pill's page holds the task: click until a click
        # lands, giving each one time to reach the main window's page on a busy machine.
        def done_reached_main():
            self.desktop.click(geo.x + geo.width - 24, geo.y + geo.height // 2)
            try:
                return poll(lambda: self.server.reports(lambda r: r.kind == "done"), 3)
            except TimeoutError:
                return None

        done = poll(done_reached_main, 30, interval=0.1,
                    message="the pill's done button did not mark the task done")
        self.assertEqual([d.value["id"] for d in done], [7] * len(done))

    def test_a_dragged_pill_is_saved_after_the_drag_and_comes_back_there(self):
        prog = self.start_with_task()
        tray, pill = self.show_pill_from_tray()
        start = self.desktop.geometry(pill)

        def dragged():
            x, y = start.x + 40, start.y + 24
            self.desktop.move_mouse(x, y)
            self.session.run(["xdotool", "mousedown", "1"])
            for step in range(1, 11):
                self.desktop.move_mouse(x - 60 * step, y + 40 * step)
                time.sleep(0.03)
            self.session.run(["xdotool", "mouseup", "1"])
            now = self.desktop.geometry(pill)
            return now if now.x < start.x - 300 else None

        # The page may still be loading at the first tries.
        moved = poll(dragged, 40, interval=1.0, message="the pill did not follow the drag")
        poll(lambda: (self.prefs() or {}).get("pillX") == moved.x
             and self.prefs().get("pillY") == moved.y, 10,
             message=f"the file never held the dragged position {moved.x},{moved.y}: {self.prefs()}")

        self.quit_from_tray(prog, tray)
        self.launch(name="second")
        pill = self.desktop.wait_for_window(name=PILL_TITLE, timeout=30)
        again = self.desktop.geometry(pill)
        self.assertEqual((again.x, again.y), (moved.x, moved.y))

    def test_closing_the_pill_hides_it_and_turns_the_tray_item_back(self):
        self.start_with_task()
        tray, pill = self.show_pill_from_tray()
        place = self.desktop.geometry(pill)
        self.assertTrue(poll(lambda: (self.prefs() or {}).get("pillVisible"), 10))
        self.desktop.close(pill)
        self.desktop.wait_for_no_window(name=PILL_TITLE, timeout=10)
        poll(lambda: any(n.label == "Show Now pill" for n in tray.menu_items()), 10,
             message=f"the tray still offers {[n.label for n in tray.menu_items()]}")
        self.assertFalse(self.prefs().get("pillVisible"), self.prefs())

        # Closing only hid it: the tray brings back the same window at the same place.
        tray.click("Show Now pill")
        again = self.desktop.wait_for_window(name=PILL_TITLE, timeout=30)
        self.assertEqual(again, pill)
        self.assertEqual((self.desktop.geometry(again).x, self.desktop.geometry(again).y),
                         (place.x, place.y))

    def write_prefs(self, **values):
        prefs = {"autostartAsked": True, "pillVisible": False, "pillX": None, "pillY": None,
                 "stopRemindersEnabled": True, "stopAlertsDay": None, "stopAlertsFired30m": False,
                 "stopAlertsFiredStop": False}
        prefs.update(values)
        self.session.app_config_dir.mkdir(parents=True, exist_ok=True)
        (self.session.app_config_dir / "desktop-prefs.json").write_text(json.dumps(prefs))

    def positions_written(self, seconds):
        """Every pill position the file held in the next `seconds`."""
        seen, deadline = [], time.monotonic() + seconds
        while time.monotonic() < deadline:
            prefs = self.prefs() or {}
            position = (prefs.get("pillX"), prefs.get("pillY"))
            if not seen or seen[-1] != position:
                seen.append(position)
            time.sleep(0.05)
        return seen

    def test_a_position_x11_cannot_address_gives_the_default_place_and_stays_unwrapped(self):
        # X11 keeps positions in 16 bits: 40000 would wrap to -25536.
        self.write_prefs(pillVisible=True, pillX=40000, pillY=20)
        self.launch()
        pill = self.desktop.wait_for_window(name=PILL_TITLE, timeout=30)
        poll(lambda: (self.desktop.geometry(pill).x, self.desktop.geometry(pill).y) == (1600, 20),
             10, message=f"the pill is not at its default place: {self.desktop.geometry(pill)}")
        for x, y in self.positions_written(2):
            self.assertIn((x, y), ((40000, 20), (1600, 20)), "a wrapped position was written")


if __name__ == "__main__":
    unittest.main()
