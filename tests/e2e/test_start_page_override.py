"""The start page's override key: a non-empty http(s) address stored under it is where the main
window goes; an empty value, or one that is no web address, changes nothing."""
import sys
import time
import unittest
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))

from harness.case import ProgramTestCase  # noqa: E402
from harness import config  # noqa: E402
from harness.start_page_override import store_override  # noqa: E402

# Values that would run in the start page, with its grants, or leave the web app; none is taken.
NOT_WEB_ADDRESSES = [
    ("script", "javascript:void fetch('%s/report',{method:'POST',body:'{\"kind\":\"ran\"}'})"
     % config.WEB_ORIGIN),
    ("data", "data:text/html,<p>stored page</p>"),
    ("file", "file:///etc/hostname"),
    ("blob", "blob:harrowmint://localhost/0c9a1e52-5b4e-4d7a-9d52-3f0b3a1f6c11"),
    ("local scheme", "harrowmint://localhost/pill.html"),
    ("text", "not an address"),
]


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

    def test_stored_value_that_is_no_web_address_is_ignored(self):
        for name, value in NOT_WEB_ADDRESSES:
            with self.subTest(name):
                self.seed(value)
                since = time.time()
                prog = self.launch(name="harrowmint-" + name.replace(" ", "-"))
                self.server.wait_for_request("/desktop-auth", 60, since=since)
                prog.stop()
        self.assertEqual(self.server.reports("ran"), [], "the stored script ran in the start page")


if __name__ == "__main__":
    unittest.main()
