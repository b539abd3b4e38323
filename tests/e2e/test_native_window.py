"""The GTK backend's windows and web views against the suite the in-memory window passes too.

hm_native_window_contract (HARROWMINT_E2E_NATIVE_WINDOW) holds the checks; this runs them on the
test desktop, with a window manager as users have one.
"""
import os
import shutil
import sys
import unittest
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))

from harness.session import Session  # noqa: E402

BINARY_ENV = "HARROWMINT_E2E_NATIVE_WINDOW"


class NativeWindowContractTest(unittest.TestCase):
    def setUp(self):
        self.binary = os.environ.get(BINARY_ENV)
        if not self.binary:
            self.skipTest(f"{BINARY_ENV} is not set")
        if not shutil.which("Xvfb"):
            self.skipTest("no Xvfb")

    def test_gtk_windows_keep_the_contract(self):
        with Session() as s:
            r = s.run([self.binary], timeout=120, check=False)
            self.assertEqual(r.returncode, 0, r.stdout + r.stderr)
            self.assertNotIn("[  SKIPPED ]", r.stdout)
            self.assertIn("[  PASSED  ]", r.stdout)


if __name__ == "__main__":
    unittest.main()
