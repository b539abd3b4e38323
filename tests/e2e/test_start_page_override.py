"""The start page's override key: a non-empty address stored under it is where the main window
goes; an empty one changes nothing."""
import sys
import unittest
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))

from harness.case import ProgramTestCase  # noqa: E402
from harness.start_page_override import store_override  # noqa: E402


class OverrideKeyTest(ProgramTestCase):
    def seed(self, value):
        store_override(self.session, value)

    def test_stored_address_replaces_the_sign_in_page(self):
        self.seed(self.server.url("/app?from=override"))
        self.launch()
        request = self.server.wait_for_request("/app", 60)
        self.assertIn("from=override", request.query)
        self.assertEqual(self.server.requests("/desktop-auth"), [])

    def test_empty_stored_address_keeps_the_sign_in_page(self):
        self.seed("")
        self.launch()
        self.server.wait_for_request("/desktop-auth", 60)
        self.assertEqual(self.server.requests("/app"), [])


if __name__ == "__main__":
    unittest.main()
