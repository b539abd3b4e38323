"""The embedded start page of the main window: where it goes, how it looks, how it recovers."""
import sys
import time
import unittest
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))

from harness.case import ProgramTestCase  # noqa: E402
from harness.png import parse_color  # noqa: E402
from harness.wait import poll  # noqa: E402

BACKGROUND = parse_color("#FBFBFD")
LOGO_COLORS = {"teal": parse_color("#1A9696"), "light green": parse_color("#3AA069"),
               "green": parse_color("#17A94A")}
ACCENT = parse_color("#5B5BD6")  # the spinner's moving segment and the "Try again" button
RENDERING_MODES = [("compositing", {}), ("no compositing", {"WEBKIT_DISABLE_COMPOSITING_MODE": "1"})]


def bounds(image, color, tolerance=0):
    """(left, top, right, bottom) of the pixels of `color`, or None."""
    xs, ys = [], []
    for y in range(image.height):
        for x in range(image.width):
            if all(abs(a - b) <= tolerance for a, b in zip(image.rgb(x, y), color)):
                xs.append(x)
                ys.append(y)
    return (min(xs), min(ys), max(xs), max(ys)) if xs else None


class StartPageTest(ProgramTestCase):
    def main_window(self):
        return self.desktop.wait_for_window(name="^Harrowmint$", timeout=30)

    def test_opens_the_desktop_sign_in_page_without_leaving_itself_in_history(self):
        self.server.set_page_script("/desktop-auth", "await __e2e.report('history', true, history.length);")
        self.launch()
        # No override is stored in a fresh profile, so the default address is taken.
        self.server.wait_for_request("/desktop-auth", 60)
        loaded = self.server.wait_for_report("loaded", 30)
        self.assertEqual(loaded.value["path"], "/desktop-auth")
        self.assertTrue(loaded.data["top"])
        self.assertTrue(loaded.value["hasApi"])
        self.assertEqual(self.server.wait_for_report("history", 30).value, 1,
                         "the start page is still in the history")

    def start_page_shot(self, wid):
        """The start page's background with the whole logo in the middle column, or None."""
        geo = self.desktop.geometry(wid)
        shot = self.desktop.screenshot("start-page", window=wid)
        centre = shot.crop(geo.width // 2 - 100, 0, 200, geo.height)
        ok = shot.fraction(BACKGROUND) > 0.9 and all(centre.count(c, 4) > 100 for c in LOGO_COLORS.values())
        return shot if ok else None

    def test_is_on_screen_with_its_logo_while_the_web_app_answers(self):
        # A navigation begun before the first paint would leave the window blank for the wait;
        # the engine paints differently with and without accelerated compositing.
        delay = 12
        self.server.set_delay("/desktop-auth", delay)
        for mode, env in RENDERING_MODES:
            with self.subTest(mode):
                since = time.time()
                prog = self.launch(env=env, name="harrowmint-" + mode.replace(" ", "-"))
                asked = self.server.wait_for_request("/desktop-auth", 60, since=since)
                wid = self.main_window()

                def painted_before_the_answer():
                    taken = time.time()
                    return self.start_page_shot(wid) if taken < asked.time + delay - 1 else None

                poll(painted_before_the_answer, max(1.0, asked.time + delay - 1 - time.time()),
                     interval=0.5,
                     message="the start page and its logo were not on screen while the web app was asked")
                prog.stop()
                self.desktop.wait_for_no_window(name="^Harrowmint$", timeout=15)

    def test_shows_logo_name_and_spinner_on_its_background(self):
        self.server.set_hang("/desktop-auth")  # keeps the start page on screen
        self.launch()
        self.server.wait_for_request("/desktop-auth", 60)
        wid = self.main_window()
        geo = self.desktop.geometry(wid)
        width, height = geo.width, geo.height
        column = (width // 2 - 100, 0, 200, height)

        def painted():
            shot = self.desktop.screenshot("start-page", window=wid)
            centre = shot.crop(*column)
            ok = shot.fraction(BACKGROUND) > 0.9 and all(
                centre.count(c, 4) > 100 for c in LOGO_COLORS.values()) and centre.count(ACCENT, 8) > 10
            return (shot, centre) if ok else None

        shot, centre = poll(painted, 30, interval=0.5,
                            message="the start page's background, logo and spinner were not painted")
        boxes = {name: bounds(centre, c, 4) for name, c in LOGO_COLORS.items()}
        left = min(b[0] for b in boxes.values())
        top = min(b[1] for b in boxes.values())
        right = max(b[2] for b in boxes.values())
        bottom = max(b[3] for b in boxes.values())
        # The mark fills most of the 88 x 88 logo, which stands centred above the spinner.
        self.assertLessEqual(right - left + 1, 88, boxes)
        self.assertLessEqual(bottom - top + 1, 88, boxes)
        self.assertGreaterEqual(right - left + 1, 50, boxes)
        self.assertAlmostEqual((left + right) / 2 + column[0], width / 2, delta=8)
        spinner = bounds(centre, ACCENT, 8)
        self.assertGreater(spinner[1], bottom, "the spinner is not below the logo")


if __name__ == "__main__":
    unittest.main()
