"""Single start: a later start hands over to the running program and ends with status 0."""
import os
import signal
import sys
import time
import unittest
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))

from harness.case import ProgramTestCase  # noqa: E402
from harness.wait import poll  # noqa: E402

TITLE = "^Harrowmint$"


class SingleStartTest(ProgramTestCase):
    def start_first(self, name="harrowmint"):
        """A running program with its main window shown, once setup is done."""
        prog = self.launch(name=name)
        self.watcher.wait_for_item(30)
        wid = self.desktop.wait_for_window(name=TITLE, timeout=30)
        return prog, wid

    def hide(self, wid):
        self.desktop.close(wid)  # closing hides the main window
        poll(lambda: not self.desktop.geometry(wid).mapped, 15, message="the main window stayed shown")

    def assert_forward(self, wid):
        poll(lambda: self.desktop.geometry(wid).mapped, 15, message="the main window was not shown")
        poll(lambda: self.desktop.active_window() == wid, 15, message="the main window has no focus")

    def windows_of(self, pid):
        """Shown windows of a process. GDK's hidden client-leader window, made when the display
        opens, is never shown."""
        return self.desktop.search(pid=pid)

    def second_start(self, *args, name="harrowmint-second", timeout=15):
        """Starts the program again; returns its exit status, checking it showed no window."""
        prog = self.launch(*args, name=name)
        deadline = time.monotonic() + timeout
        while prog.running() and time.monotonic() < deadline:
            self.assertEqual(self.windows_of(prog.pid), [], "the later start opened a window")
            time.sleep(0.05)
        return prog.wait(max(0.1, deadline - time.monotonic())), prog

    def assert_one_program(self, wid):
        self.assertEqual(self.desktop.search(name=TITLE, visible=False), [wid])
        self.assertEqual(len(self.watcher.live_items()), 1)

    def test_later_start_with_arguments_brings_the_hidden_window_forward(self):
        first, wid = self.start_first()
        self.hide(wid)
        status, second = self.second_start("--autostart", "notes.txt", "--some-flag=1")
        self.assertEqual(status, 0, second.output_tail())
        self.assertEqual(second.stderr(), "")
        self.assert_forward(wid)
        self.assert_one_program(wid)
        self.assertTrue(first.running(), first.output_tail())

    def test_start_after_the_running_program_was_killed_becomes_the_running_one(self):
        first, _ = self.start_first()
        os.kill(first.pid, signal.SIGKILL)
        first.wait(10)
        self.watcher.wait_for_unregistered()

        prog, wid = self.start_first(name="harrowmint-next")
        self.assertTrue(prog.running(), prog.output_tail())
        self.hide(wid)
        status, second = self.second_start("anything")
        self.assertEqual(status, 0, second.output_tail())
        self.assert_forward(wid)
        self.assert_one_program(wid)

    def test_later_start_does_not_wait_for_a_running_program_that_hangs(self):
        first, wid = self.start_first()
        self.hide(wid)
        os.kill(first.pid, signal.SIGSTOP)
        try:
            status, second = self.second_start(timeout=10)
            self.assertEqual(status, 0, second.output_tail())
        finally:
            os.kill(first.pid, signal.SIGCONT)
        # What it handed over waited for the running program.
        self.assert_forward(wid)

    def test_starts_at_the_same_moment_leave_exactly_one_running(self):
        progs = [self.launch(f"--start={i}", name=f"harrowmint-{i}") for i in range(4)]
        ended = poll(lambda: [p for p in progs if not p.running()] if
                     sum(p.running() for p in progs) == 1 else None, 30,
                     message="not exactly one start kept running")
        for prog in ended:
            self.assertEqual(prog.wait(1), 0, prog.output_tail())
        self.watcher.wait_for_item(30)
        wid = self.desktop.wait_for_window(name=TITLE, timeout=30)
        time.sleep(1)  # late second windows or tray items would show up here
        self.assert_one_program(wid)


if __name__ == "__main__":
    unittest.main()
