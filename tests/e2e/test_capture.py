"""Quick capture on the real program: the shortcut opens the capture window on the capture page."""
import json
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

TITLE = "^Quick capture — Harrowmint$"
FLAGS = ("hadSelection", "duplicate", "truncated")

# Prints "ready", then for `seconds` the screen's colour at x,y as "r,g,b" each time it changes.
PIXEL_WATCH = r"""
import sys
import time
import gi
gi.require_version("Gdk", "3.0")
from gi.repository import Gdk
x, y, seconds = int(sys.argv[1]), int(sys.argv[2]), float(sys.argv[3])
root = Gdk.get_default_root_window()
print("ready", flush=True)
last, end = None, time.monotonic() + seconds
while time.monotonic() < end:
    colour = ",".join(str(b) for b in Gdk.pixbuf_get_from_window(root, x, y, 1, 1).get_pixels()[:3])
    if colour != last:
        print(colour, flush=True)
        last = colour
"""
# The capture page fills itself with a colour of its capture before its first paint; the first
# capture ends itself once it has been on screen.
COLOUR_PAGE = """
const text = new URLSearchParams(location.search).get('initialText');
const colour = {first: 'rgb(255, 0, 255)', second: 'rgb(0, 255, 0)'}[text];
if (colour) {
  document.documentElement.style.background = colour;
  document.body.style.background = colour;
}
if (text === 'first') {
  await new Promise((r) => setTimeout(r, 1000));
  await __e2e.invoke('done', 'capture-done', {saved: true});
}
"""




class CaptureWindowTest(ProgramTestCase):
    def start(self, env=None):
        """A program whose setup has finished: the shortcut is held and the main window is up."""
        prog = self.launch(env=env)
        self.watcher.wait_for_item(30)
        self.main_window = self.desktop.wait_for_window(name="^Harrowmint$", pid=prog.pid,
                                                        timeout=30)
        return prog

    def start_source(self, text, name="source"):
        """Another program's window with `text` selected; returns its process."""
        source = self.session.spawn([GI_PYTHON, "-c", SOURCE_APP, text], name=name,
                                    stdout=subprocess.PIPE)
        self.addCleanup(source.kill)
        self.assertEqual(source.stdout.readline().strip(), b"ready")
        return source

    def activate_source(self, source):
        self.desktop.activate(
            self.desktop.wait_for_window(name=f"^{SOURCE_TITLE}$", pid=source.pid, timeout=10))

    def clipboard_text(self):
        """The clipboard's text as another program pastes it; None when it holds none."""
        r = self.session.run([GI_PYTHON, "-c", CLIPBOARD_TOOL, "read"], timeout=30)
        return json.loads(r.stdout)

    def own_clipboard(self, text):
        """Another program copies `text` and keeps owning the clipboard."""
        owner = self.session.spawn([GI_PYTHON, "-c", CLIPBOARD_TOOL, "own", text],
                                   name="clipboard-owner", stdout=subprocess.PIPE)
        self.addCleanup(owner.kill)
        self.assertEqual(owner.stdout.readline().strip(), b"ready")
        self.assertEqual(self.clipboard_text(), text)
        return owner

    def next_capture(self, prog, seen=0):
        """The query of the first capture page load after `seen` earlier ones."""
        request = poll(lambda: self.capture_requests()[seen:], 20,
                       message=lambda: self.no_capture_page(prog))[0]
        return parse_qs(request.query, keep_blank_values=True), request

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
        try:
            request = poll(self.capture_requests, 20)[0]
        except TimeoutError:
            self.fail(f"the capture page was not loaded; requests: "
                      f"{[(r.path, r.query) for r in self.server.requests()]}\n{prog.output_tail()}")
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

    def test_every_capture_of_a_run_carries_the_selection(self):
        text = "Grabbed again & again"
        # The capture page ends each capture as the web application does, so each press grabs
        # anew; the last capture comes from a program started after the earlier ones.
        self.server.set_page_script(
            "/capture", "if (location.search.includes('hadSelection')) "
            "await __e2e.invoke('done', 'capture-done', {saved: false});")
        source = self.start_source(text)
        prog = self.start()
        rows = ("first", "second", "third", "fourth", "from a new program")
        for seen, row in enumerate(rows):
            if row == "from a new program":
                source.kill()
                source.wait(10)
                source = self.start_source(text, name="source-2")
            self.activate_source(source)
            self.press_shortcut()
            query, _ = self.next_capture(prog, seen)
            self.assertEqual((query.get("initialText"), query["hadSelection"]), ([text], ["true"]),
                             f"{row} capture: {query}\n{prog.output_tail()}")
            self.server.wait_for_report(lambda r: r.kind == "done" and r.ok, 20,
                                        since=self.capture_requests()[seen].time)
            self.desktop.wait_for_no_window(name=TITLE, pid=prog.pid, timeout=10)

    def test_a_reopened_capture_window_never_shows_the_previous_capture(self):
        self.server.set_page_script("/capture", COLOUR_PAGE)
        prog = self.start()
        first = self.start_source("first", name="source-1")
        self.activate_source(first)
        self.press_shortcut()
        self.assertEqual(self.next_capture(prog)[0].get("initialText"), ["first"])
        self.assertTrue(self.server.wait_for_report("done", 30).ok)
        poll(lambda: not [w for w in self.desktop.search(pid=prog.pid)
                          if self.desktop.window_name(w) == TITLE[1:-1]], 10,
             message="the capture window stayed on screen")
        first.kill()

        second = self.start_source("second", name="source-2")
        self.activate_source(second)
        # The window opens centred on the one screen.
        watch = self.session.spawn([GI_PYTHON, "-c", PIXEL_WATCH, "960", "560", "4"],
                                   name="pixel-watch", stdout=subprocess.PIPE)
        self.addCleanup(watch.kill)
        self.assertEqual(watch.stdout.readline().strip(), b"ready")
        self.press_shortcut()
        self.assertEqual(self.next_capture(prog, 1)[0].get("initialText"), ["second"])
        colours = watch.stdout.read().decode().split()
        self.assertIn("0,255,0", colours, f"the second capture never showed: {colours}")
        self.assertNotIn("255,0,255", colours, f"the previous capture showed again: {colours}")

    def test_users_clipboard_is_kept_when_our_own_window_is_in_front(self):
        # (row, script of the main window's page): the user's text must survive either way.
        rows = [
            ("nothing selected in our page", "__e2e.report('ready', true);"),
            ("text selected in our page",
             "getSelection().selectAllChildren(document.getElementById('words'));"
             "__e2e.report('ready', true, getSelection().toString());"),
        ]
        users_text = "the user's own copy"
        for row, script in rows:
            with self.subTest(row):
                owner = self.own_clipboard(users_text)
                self.server.clear()
                self.server.set_page("/desktop-auth", body="<p id='words'>Words on our page</p>",
                                     script=script)
                prog = self.start()
                try:
                    self.server.wait_for_report("ready", 60)
                    self.desktop.activate(self.main_window)
                    self.press_shortcut()
                    query, _ = self.next_capture(prog)
                    # Anything still on its way to our own window has long arrived by now.
                    time.sleep(1)
                    self.assertEqual(self.clipboard_text(), users_text,
                                     f"{query}\n{prog.output_tail()}")
                finally:
                    prog.stop()  # the next row starts its own
                    owner.kill()

    def test_capture_address_is_ascii_under_an_8_bit_locale(self):
        locale = "en_US.ISO-8859-1"
        installed = self.session.run(["locale", "-a"]).stdout.split()
        self.assertIn("en_US.iso88591", installed, f"{locale} is missing: run scripts/install-deps.sh")
        text = "déjà vu"
        source = self.start_source(text)
        prog = self.start(env={"LC_ALL": locale})
        self.activate_source(source)
        self.press_shortcut()
        query, request = self.next_capture(prog)
        self.assertIn("initialText=d%C3%A9j%C3%A0%20vu&", request.query)
        self.assertEqual(query.get("initialText"), [text])

    def test_capture_shortcut_works_with_num_lock_on(self):
        prog = self.start()
        self.desktop._run("xdotool", "key", "Num_Lock")
        poll(lambda: "Num Lock:    on" in self.desktop._run("xset", "q").stdout, 5,
             message="Num Lock did not turn on")
        self.assert_opens_on_the_capture_page(prog, clear_modifiers=False)
        self.assertTrue(prog.running(), prog.output_tail())

    def test_capture_shortcut_follows_a_new_keyboard_map(self):
        prog = self.start()
        # Swap F with Y, as a Dvorak layout moves F: the grab must move to F's new key.
        codes = self.keycodes()
        f, y = codes["f"], codes["y"]
        self.addCleanup(self.desktop._run, "xmodmap", "-e", f"keycode {f} = f F",
                        "-e", f"keycode {y} = y Y")
        self.desktop._run("xmodmap", "-e", f"keycode {f} = y Y", "-e", f"keycode {y} = f F")
        self.assertEqual(self.keycodes()["f"], y)
        # The program hears of the new map on its own time; a press that arrives first is the
        # old key's, so press again until one is taken.
        for _ in range(5):
            self.press_shortcut()
            try:
                poll(self.capture_requests, 4)
                break
            except TimeoutError:
                continue
        else:
            self.fail(f"the shortcut was not taken on its new key\n{prog.output_tail()}")
        self.assertTrue(prog.running(), prog.output_tail())

    def keycodes(self):
        """The first key code of each plain lower-case keysym in the server's keyboard map."""
        codes = {}
        for line in self.desktop._run("xmodmap", "-pke").stdout.splitlines():
            parts = line.split()
            if len(parts) >= 4 and parts[0] == "keycode" and parts[2] == "=":
                codes.setdefault(parts[3], int(parts[1]))
        return codes


if __name__ == "__main__":
    unittest.main()
