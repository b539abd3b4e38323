"""The main window is reloaded when its web process dies or its page stops reporting alive."""
import os
import signal
import sys
import time
import unittest
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))

from harness import config  # noqa: E402
from harness.case import ProgramTestCase  # noqa: E402
from harness.fixture_server import invoke_script  # noqa: E402
from harness.wait import poll  # noqa: E402

PAGE = "/desktop-auth"
LINE = "[watchdog] reloading the main window: "


def web_processes(pid):
    """Pids of the program's web-content processes (not its network process)."""
    found = []
    for entry in Path("/proc").iterdir():
        if not entry.name.isdigit():
            continue
        try:
            stat = (entry / "stat").read_text()
            cmd = (entry / "cmdline").read_bytes()
        except OSError:
            continue
        ppid = int(stat.rsplit(")", 1)[1].split()[1])
        if ppid == pid and b"WebKitWebProcess" in cmd:
            found.append(int(entry.name))
    return found


class PageWatchdogTest(ProgramTestCase):
    def loads(self, since=0.0):
        return [r for r in self.server.reports(lambda r: r.kind == "loaded") if r.time > since]

    def test_a_killed_web_process_reloads_the_page_once_and_it_works_again(self):
        self.server.set_page_script(PAGE, invoke_script("alive", "page-alive"))
        prog = self.launch()
        prog.expect_output(r"web view process failed \(kind 0\)$")  # the test kills it
        first = self.server.wait_for_report("alive", 60)
        self.assertTrue(first.ok, first.error)
        [victim] = poll(lambda: web_processes(prog.pid) or None, 10,
                        message="no web process of the main window")
        killed_at = time.time()
        os.kill(victim, signal.SIGKILL)

        again = self.server.wait_for_report("alive", 30, since=killed_at)
        self.assertTrue(again.ok, again.error)
        prog.wait_for_output(r"\[watchdog\] reloading the main window: web view process failed "
                             r"\(kind 0\)\n")
        time.sleep(2)  # a second reload would come at once
        self.assertEqual(prog.stderr().count(LINE), 1, prog.output_tail())
        self.assertEqual(len(self.loads(killed_at)), 1)
        self.assertTrue(prog.running(), prog.output_tail())

    def test_a_page_that_stops_reporting_is_reloaded_20_to_25_s_after_its_last_report(self):
        # Reports alive once per load, then falls silent.
        self.server.set_page_script(PAGE, invoke_script("alive", "page-alive"))
        prog = self.launch()
        self.desktop.wait_for_window(name="^Harrowmint$", timeout=30)
        first = self.server.wait_for_report("alive", 60)
        self.assertTrue(first.ok, first.error)

        reload = self.server.wait_for_request(PAGE, 40, since=first.time)
        silence = reload.time - first.time
        self.assertGreaterEqual(silence, 19.5, "reloaded before 20 s of silence")
        self.assertLessEqual(silence, 26.5, "reloaded later than 25 s after the last report")
        prog.wait_for_output(r"\[watchdog\] reloading the main window: no heartbeat from the page "
                             r"for 20 s while visible\n")
        again = self.server.wait_for_report("alive", 20, since=first.time)
        self.assertTrue(again.ok, again.error)
        self.assertEqual(prog.stderr().count(LINE), 1, prog.output_tail())

    def assert_no_reload_while_away_then_one_when_back(self, away, back):
        """The page reports once, the window leaves the screen with `away`: past the 25 s within
        which a shown window would be reloaded, nothing is; once `back` shows it, the next pass
        reloads it."""
        self.server.set_page_script(PAGE, invoke_script("alive", "page-alive"))
        prog = self.launch()
        main = self.desktop.wait_for_window(name="^Harrowmint$", timeout=30)
        first = self.server.wait_for_report("alive", 60)
        self.assertTrue(first.ok, first.error)
        away(main)
        quiet_until = first.time + 28
        with self.assertRaises(TimeoutError, msg="reloaded while not on the screen"):
            self.server.wait_for_request(PAGE, quiet_until - time.time(), since=first.time)
        self.assertNotIn(LINE, prog.stderr())

        back_at = time.time()
        back(main)
        reload = self.server.wait_for_request(PAGE, 15, since=back_at)
        # A pass comes every 5 s; the rest is the navigation's way to the origin.
        self.assertLessEqual(reload.time - back_at, 5 + 2.5 * config.TIMEOUT_SCALE,
                             "not reloaded on the next pass")
        prog.wait_for_output(r"\[watchdog\] reloading the main window: no heartbeat from the page "
                             r"for 20 s while visible\n")
        self.assertEqual(prog.stderr().count(LINE), 1, prog.output_tail())

    def test_a_window_closed_to_the_tray_is_not_reloaded_until_it_is_opened_again(self):
        def away(main):
            self.desktop.close(main)
            self.desktop.wait_for_no_window(name="^Harrowmint$", timeout=10)

        def back(_main):
            self.watcher.wait_for_item(30).click("Open Harrowmint")

        self.assert_no_reload_while_away_then_one_when_back(away, back)

    def test_a_minimized_window_is_not_reloaded_until_it_is_restored(self):
        def away(main):
            self.session.run(["xdotool", "windowminimize", "--sync", str(main)])
            poll(lambda: "_NET_WM_STATE_HIDDEN" in self.desktop.wm_state(main), 10,
                 message="the main window was not minimized")

        def back(main):
            self.desktop.activate(main)

        self.assert_no_reload_while_away_then_one_when_back(away, back)


if __name__ == "__main__":
    unittest.main()
