"""The GTK backend's windows and web views against the suite the in-memory window passes too.

hm_native_window_contract (HARROWMINT_E2E_NATIVE_WINDOW) holds the checks; this runs them on the
test desktop, with a window manager as users have one.
"""
import sys
import unittest
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))

from harness.contract_binary import ContractBinaryCase  # noqa: E402
from harness.session import Session  # noqa: E402


class NativeWindowContractTest(ContractBinaryCase):
    binary_env = "HARROWMINT_E2E_NATIVE_WINDOW"

    def test_gtk_windows_keep_the_contract(self):
        with Session() as s:
            self.run_checks(s, timeout=120)


if __name__ == "__main__":
    unittest.main()
