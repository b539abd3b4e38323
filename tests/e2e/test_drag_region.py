"""Window dragging from a page: admitted for the program's own pages, refused for the web origin.
The same command from two origins in the same window shows that the router judges each page by
where it really comes from."""
import sys
import time
import unittest
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))

from harness.case import ProgramTestCase  # noqa: E402
from harness.wait import poll  # noqa: E402


class DragRegionTest(ProgramTestCase):
    def drag(self, wid, dx=160, dy=90):
        """Presses on the page's top-left corner and moves the pointer with the button down."""
        geo = self.desktop.geometry(wid)
        x, y = geo.x + 40, geo.y + 24
        self.desktop.move_mouse(x, y)
        self.session.run(["xdotool", "mousedown", "1"])
        for step in range(1, 11):
            self.desktop.move_mouse(x + dx * step // 10, y + dy * step // 10)
            time.sleep(0.03)  # pointer motion the window manager follows
        self.session.run(["xdotool", "mouseup", "1"])
        return geo

    def test_local_page_may_drag_its_window(self):
        # The Now pill's page is local content, and its whole face but the button is a drag region.
        self.launch()
        self.watcher.wait_for_item(30).click("Show Now pill")
        wid = self.desktop.wait_for_window(name="^Harrowmint — Now$", timeout=30)
        start = self.desktop.geometry(wid)

        def moved():
            self.drag(wid, dx=-160)
            now = self.desktop.geometry(wid)
            return now if abs(now.x - start.x) > 50 and abs(now.y - start.y) > 30 else None

        # The page may still be loading at the first tries.
        poll(moved, 40, interval=1.0, message="the pill did not follow the drag")

    def test_web_origin_page_may_not_drag_its_window(self):
        self.server.set_page_script("/desktop-auth", """
          try {
            await window.__HARROWMINT__.window.startDragging();
            await __e2e.report('drag', true, null);
          } catch (e) {
            await __e2e.report('drag', false, String(e));
          }""")
        self.launch()
        report = self.server.wait_for_report("drag", 60)
        self.assertFalse(report.ok)
        self.assertIn("not allowed", report.error)


if __name__ == "__main__":
    unittest.main()
