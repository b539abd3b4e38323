"""Base class for tests that drive the program."""
import unittest

from .dbus_tray import FakeWatcher
from .fixture_server import FixtureServer
from .program import Desktop, Program, require_binary
from .session import Session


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
        self.addCleanup(prog.stop)
        return prog
