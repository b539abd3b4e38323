#!/usr/bin/env python3
"""Runs the e2e tests: `harness` (self-test of the harness), `program` (every other test_*.py), `all`,
or one file by its name without `test_` and `.py` (`bridge` runs test_bridge.py).

--own-network runs them in a network namespace of their own (root only) whose loopback no other
run shares, so that files, each serving the fixture origin on the one port compiled in, can run at
once. Every skipped test is listed with its reason at the end. Exit 0 when all passed, 1 on a failure or
when a file with selected tests ran none of them to the end (all skipped: a check switched off
without a sound), 77 when every selected file was switched off whole by its setUpModule.
"""
import argparse
import ctypes
import subprocess
import sys
import unittest
from pathlib import Path

HERE = Path(__file__).resolve().parent
sys.path.insert(0, str(HERE))

SKIPPED = 77


class Result(unittest.TextTestResult):
    """Notes, per file, which tests ran to the end, and every skip with its reason."""

    def __init__(self, *args, **kwargs):
        super().__init__(*args, **kwargs)
        self.started = {}  # test id -> module
        self.whole_skips = {}  # module -> reason, from setUpModule
        self.skip_notes = []  # (what, reason)

    def startTest(self, test):
        self.started[test.id()] = type(test).__module__
        super().startTest(test)

    def addSkip(self, test, reason):
        super().addSkip(test, reason)
        what = test.id()
        if what.startswith("setUpModule ("):
            self.whole_skips[what[len("setUpModule ("):-1]] = reason
        self.skip_notes.append((what, reason))

    def modules_without_a_run(self, modules):
        skipped = {t.id() for t, _ in self.skipped}
        ran = {m for t, m in self.started.items() if t not in skipped}
        return [m for m in modules if m not in ran and m not in self.whole_skips]


def enter_own_network():
    """A network namespace of this process's own: nothing else listens on its loopback. A default
    route through the loopback keeps the network "available" (GNetworkMonitor, and with it the
    engine's navigator.onLine), as on a desktop with a network."""
    libc = ctypes.CDLL(None, use_errno=True)
    clone_newnet = 0x40000000
    if libc.unshare(clone_newnet) != 0:
        raise SystemExit(f"e2e: --own-network: no network namespace of our own "
                         f"(errno {ctypes.get_errno()}; it needs root)")
    for argv in (["ip", "link", "set", "lo", "up"], ["ip", "route", "add", "default", "dev", "lo"]):
        subprocess.run(argv, check=True)


def test_ids(suite):
    for test in suite:
        if isinstance(test, unittest.TestSuite):
            yield from test_ids(test)
        else:
            yield test.id()


def main():
    ap = argparse.ArgumentParser(description=__doc__)
    ap.add_argument("suite", nargs="?", default="all", help="harness, program, all or a file's name")
    ap.add_argument("-k", dest="patterns", action="append", help="only tests whose name contains this")
    ap.add_argument("-q", dest="verbosity", action="store_const", const=1, default=2)
    ap.add_argument("--own-network", action="store_true",
                    help="run in a network namespace of its own (root only)")
    args = ap.parse_args()
    if args.own_network:
        # Before any test module starts a thread: the namespace is the calling thread's.
        enter_own_network()

    loader = unittest.TestLoader()
    if args.patterns:
        loader.testNamePatterns = [p if "*" in p else f"*{p}*" for p in args.patterns]
    modules = [f.stem for f in sorted(HERE.glob("test_*.py"))]
    if args.suite == "harness":
        modules = [m for m in modules if m == "test_harness"]
    elif args.suite == "program":
        modules = [m for m in modules if m != "test_harness"]
    elif args.suite != "all":
        if f"test_{args.suite}" not in modules:
            ap.error(f"no test file test_{args.suite}.py")
        modules = [f"test_{args.suite}"]
    suites = {m: loader.loadTestsFromName(m) for m in modules}
    # Files without a selected test (-k) take no part; a selection of nothing is a mistake.
    selected = [m for m, s in suites.items() if any(True for _ in test_ids(s))]
    if not selected:
        print("e2e: no test selected", file=sys.stderr)
        return 1
    suite = unittest.TestSuite(suites[m] for m in selected)
    result = unittest.TextTestRunner(verbosity=args.verbosity, resultclass=Result).run(suite)
    for what, reason in result.skip_notes:
        print(f"e2e: skipped {what}: {reason}")
    idle = result.modules_without_a_run(selected)
    for module in idle:
        print(f"e2e: {module}.py ran no test to the end", file=sys.stderr)
    if not result.wasSuccessful() or idle:
        return 1
    if all(m in result.whole_skips for m in selected):
        return SKIPPED
    return 0


if __name__ == "__main__":
    sys.exit(main())
