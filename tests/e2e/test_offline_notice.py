"""The start page's offline notice when the web origin never answers, and its "Try again"."""
import sys
import time
import unittest
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))

from harness.case import ProgramTestCase  # noqa: E402
from harness.png import parse_color  # noqa: E402
from harness.wait import poll  # noqa: E402

ACCENT = parse_color("#5B5BD6")  # the "Try again" button; only a thin arc of it in the spinner
BUTTON_PIXELS = 2000  # the button is about 116 x 38 px; the spinner's arc far less


def accent_box(image):
    xs, ys = [], []
    for y in range(image.height):
        for x in range(image.width):
            if all(abs(a - b) <= 8 for a, b in zip(image.rgb(x, y), ACCENT)):
                xs.append(x)
                ys.append(y)
    return (len(xs), (min(xs) + max(xs)) // 2, (min(ys) + max(ys)) // 2) if xs else (0, 0, 0)


class OfflineNoticeTest(ProgramTestCase):
    def test_hung_origin_brings_the_notice_after_30_s_and_try_again_loads_again(self):
        self.server.set_hang("/desktop-auth")
        self.launch()
        first = self.server.wait_for_request("/desktop-auth", 60)
        started = time.monotonic()
        wid = self.desktop.wait_for_window(name="^Harrowmint$", timeout=30)

        def notice():
            count, x, y = accent_box(self.desktop.screenshot("offline", window=wid))
            return (x, y) if count > BUTTON_PIXELS else None

        x, y = poll(notice, 75, interval=1.0, message="no offline notice with its button")
        self.assertGreaterEqual(time.monotonic() - started, 25, "the notice came before 30 s")

        geo = self.desktop.geometry(wid)
        self.desktop.click(geo.x + x, geo.y + y)
        self.server.wait_for_request("/desktop-auth", 30, since=first.time + 1e-6)
        poll(lambda: notice() is None, 20, interval=0.5,
             message="the loading view did not come back after 'Try again'")


if __name__ == "__main__":
    unittest.main()
