"""A GoogleTest binary of backend checks, run on the test desktop."""
import os
import re
import shutil
import unittest


class ContractBinaryCase(unittest.TestCase):
    """Skips unless the binary named by `binary_env` is given and Xvfb is installed."""

    binary_env = None

    def setUp(self):
        self.binary = os.environ.get(self.binary_env)
        if not self.binary:
            self.skipTest(f"{self.binary_env} is not set")
        if not shutil.which("Xvfb"):
            self.skipTest("no Xvfb")

    def run_checks(self, session, gtest_filter=None, env=None, timeout=60):
        """Runs the checks (those matching `gtest_filter`); at least one runs, none may be skipped
        or fail. A filter that matches nothing would switch the checks off without a sound."""
        argv = [self.binary] + ([f"--gtest_filter={gtest_filter}"] if gtest_filter else [])
        r = session.run(argv, env=env, timeout=timeout, check=False)
        self.assertEqual(r.returncode, 0, r.stdout + r.stderr)
        self.assertNotIn("[  SKIPPED ]", r.stdout)
        passed = re.search(r"^\[  PASSED  \] (\d+) tests?\.", r.stdout, re.M)
        self.assertTrue(passed, r.stdout)
        self.assertGreater(int(passed.group(1)), 0, f"no check matches {gtest_filter!r}\n{r.stdout}")
