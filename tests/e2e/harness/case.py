"""Base class for tests that drive the program."""
import unittest

from .dbus_tray import FakeWatcher
from .fixture_server import FixtureServer
from .program import Desktop, Program, require_binary
from .session import Session
from .wait import poll

from gi.repository import GLib  # noqa: E402  (dbus_tray makes gi importable)


class ProgramTestCase(unittest.TestCase):
    """Per test: a fresh desktop (Xvfb, openbox, private bus, temp HOME), a tray watcher that is up
    before the program, and the fixture web origin on the configured port.

    Class attributes switch pieces off; `binary` overrides HARROWMINT_E2E_BINARY (stand-ins).
    """

    wm = True
    tray = True
    web = True
    binary = None

    def setUp(self):
        self.binary_path = self.binary or require_binary()
        self.session = self.enterContext(Session(wm=self.wm))
        self.desktop = Desktop(self.session)
        self.watcher = self.enterContext(FakeWatcher(self.session.bus_address)) if self.tray else None
        self.server = self.enterContext(FixtureServer()) if self.web else None

    def launch(self, *args, env=None, name="harrowmint"):
        """Start the program with args; it is stopped (process group killed) after the test."""
        prog = Program(self.session, args, binary=self.binary_path, env=env, name=name).start()
        self.addCleanup(self._stop_and_check, prog)
        return prog

    def _stop_and_check(self, prog):
        """Stop the program; a sanitizer report, a failed web process or a GLib critical or warning
        in its output fails the test, whatever the test itself saw (an instrumented build halts at
        the first finding)."""
        prog.stop()
        report = prog.sanitizer_report()
        if report:
            self.fail(f"{prog.name} (exit {prog.returncode}) wrote a sanitizer report:\n{report}")
        trouble = prog.trouble_lines()
        if trouble:
            self.fail(f"{prog.name} wrote what no test asked for:\n" + "\n".join(trouble[:20]))

    def no_capture_page(self, prog):
        """Why a capture page never loaded, for a wait's time-out: every load of /capture the
        fixture saw (the base address alone is a lost navigation), the other paths it served (the
        main window's pages tell whether the web engine loads at all) and what the program wrote
        until then."""
        loads = [r.query for r in self.server.requests("/capture")]
        paths = [r.path for r in self.server.requests() if r.path != "/capture"]
        return (f"the capture page was not loaded; loads of /capture: {loads}; other requests: "
                f"{paths}\n{prog.output_tail()}")

    def quit_from_tray(self, prog, item):
        """Choose the tray's Quit; the program ends with status 0 and its tray item leaves the bus."""
        try:
            item.click("Quit Harrowmint")
        except GLib.Error as e:
            # The program may be gone before its reply to the click; its exit status tells.
            if "NoReply" not in e.message:
                raise
        self.assertEqual(prog.wait(30), 0, prog.output_tail())
        poll(lambda: not self.watcher.live_items(), 10, message="the tray item stayed on the bus")
