"""The windows that share one web process: the Now pill and the capture window keep working
through captures, and come back working when that process dies."""
import os
import signal
import subprocess
import sys
import time
import unittest
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))

from harness.case import ProgramTestCase  # noqa: E402
from harness.other_programs import GI_PYTHON, SOURCE_APP, SOURCE_TITLE  # noqa: E402
from harness.wait import poll  # noqa: E402
from test_now_pill import PILL_TITLE, TASK, start_program_with_task  # noqa: E402
from test_page_watchdog import web_processes  # noqa: E402

CAPTURE_TITLE = "^Quick capture — Harrowmint$"
TEXT = "Captured beside the pill"
# The capture page reads the capture it was opened for; with END it then ends the capture.
CAPTURE_PAGE = """
if (!new URLSearchParams(location.search).has('hadSelection')) return;
await __e2e.invoke('context', 'capture-context');
if (END) await __e2e.invoke('capture-done', 'capture-done', {saved: true});
"""


class SharedWebProcessTest(ProgramTestCase):
    def start_with_pill(self):
        """The program with a task reported by its page and the Now pill shown from the tray."""
        prog = start_program_with_task(self)
        self.watcher.wait_for_item(30).click("Show Now pill")
        pill = self.desktop.wait_for_window(name=PILL_TITLE, timeout=30)
        return prog, self.desktop.geometry(pill)

    def start_source(self):
        source = self.session.spawn([GI_PYTHON, "-c", SOURCE_APP, TEXT], name="source",
                                    stdout=subprocess.PIPE)
        self.addCleanup(source.kill)
        self.assertEqual(source.stdout.readline().strip(), b"ready")
        return self.desktop.wait_for_window(name=f"^{SOURCE_TITLE}$", pid=source.pid, timeout=10)

    def capture_windows(self, prog):
        # By exact name among the program's windows: xdotool ORs a name with a pid.
        return [w for w in self.desktop.search(pid=prog.pid)
                if self.desktop.window_name(w) == CAPTURE_TITLE[1:-1]]

    def capture(self, source, since):
        """Presses the shortcut over `source`; the capture page's context, once it read it."""
        self.desktop.activate(source)
        self.desktop.key("ctrl+shift+f")
        return self.context_since(since)

    def context_since(self, since):
        report = self.server.wait_for_report(lambda r: r.kind == "context" and r.time > since, 30)
        self.assertTrue(report.ok, report.error)
        return report.value

    def assert_pill_done_works(self, pill, since, prog):
        """The pill holds the task: its done button shows and marks the task done in main."""
        def done():
            self.desktop.move_mouse(0, 0)  # the pointer must move for each click to arrive
            self.desktop.click(pill.x + pill.width - 24, pill.y + pill.height // 2)
            return [r for r in self.server.reports(lambda r: r.kind == "done") if r.time > since]

        (report, *_) = poll(done, 30, interval=1.0,
                            message=lambda: f"the pill's done button did not work\n{prog.output_tail()}")
        self.assertEqual(report.value["id"], TASK["id"])

    def test_two_captures_with_the_pill_shown_keep_every_window_working(self):
        self.server.set_page_script("/capture", "const END = true;" + CAPTURE_PAGE)
        prog, pill = self.start_with_pill()
        source = self.start_source()
        for n in ("first", "second"):
            with self.subTest(n):
                since = time.time()
                context = self.capture(source, since)
                self.assertEqual((context["initialText"], context["hadSelection"]), (TEXT, True),
                                 f"{n} capture: {context}")
                poll(lambda: not self.capture_windows(prog), 10,
                     message="the capture window stayed on screen")
                self.assert_pill_done_works(pill, since, prog)

    def test_a_killed_web_process_brings_back_the_pill_and_the_capture_window(self):
        self.server.set_page_script("/capture", "const END = false;" + CAPTURE_PAGE)
        prog, pill = self.start_with_pill()
        prog.expect_output(r"web view process failed \(kind 0\)$")  # the test kills it
        self.capture(self.start_source(), time.time())
        poll(lambda: self.capture_windows(prog), 10, message="no capture window")

        killed_at = time.time()
        victims = web_processes(prog.pid)
        self.assertTrue(victims, "no web process of the program")
        for pid in victims:
            os.kill(pid, signal.SIGKILL)

        # The capture page asks for its capture again, and the main page reports its task again.
        context = self.context_since(killed_at)
        self.assertEqual((context["initialText"], context["hadSelection"]), (TEXT, True))
        self.server.wait_for_report(lambda r: r.kind == "done:listening" and r.time > killed_at, 30)
        self.assert_pill_done_works(pill, killed_at, prog)
        self.assertTrue(self.capture_windows(prog), "the capture window left the screen")
        self.assertTrue(prog.running(), prog.output_tail())


if __name__ == "__main__":
    unittest.main()
