"""The start page's offline notice when the web origin never answers or cannot be reached, and
its "Try again"."""
import sys
import time
import unittest
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))

from harness.case import ProgramTestCase  # noqa: E402
from harness.fixture_server import FixtureServer  # noqa: E402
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


class FailedLoadTest(ProgramTestCase):
    web = False  # nothing listens on the web origin's port: the connection is refused

    def test_refused_web_origin_shows_the_notice_and_try_again_loads_the_app(self):
        self.launch()
        started = time.monotonic()
        wid = self.desktop.wait_for_window(name="^Harrowmint$", timeout=30)

        def notice():
            count, x, y = accent_box(self.desktop.screenshot("failed-load", window=wid))
            return (x, y) if count > BUTTON_PIXELS else None

        # The notice in place of the engine's error page, long before the 30-second fallback.
        x, y = poll(notice, 20, interval=1.0, message="no offline notice after a refused connection")
        self.assertLess(time.monotonic() - started, 25)

        server = self.enterContext(FixtureServer())
        server.set_page_script("/desktop-auth", "await __e2e.report('app', true, location.pathname);")
        geo = self.desktop.geometry(wid)
        self.desktop.click(geo.x + x, geo.y + y)
        self.assertEqual(server.wait_for_report("app", 30).value, "/desktop-auth")


class CancelledLoadTest(ProgramTestCase):
    def test_a_load_replaced_by_another_is_no_failure(self):
        # /desktop-auth starts a load that never answers and replaces it with /app.
        self.server.set_page_script(
            "/desktop-auth", "location.href = '/hang'; setTimeout(() => { location.href = '/app'; }, 1000);")
        self.server.set_page_script(
            "/app", "await new Promise((r) => setTimeout(r, 4000)); await __e2e.report('stayed', true);")
        self.launch()
        self.server.wait_for_request("/hang", 60)
        # The offline notice would have replaced /app before it reported.
        self.assertTrue(self.server.wait_for_report("stayed", 60).ok)


if __name__ == "__main__":
    unittest.main()
