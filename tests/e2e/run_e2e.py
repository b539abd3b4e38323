#!/usr/bin/env python3
"""Runs the e2e tests: `harness` (self-test of the harness), `program` (every other test_*.py), `all`,
or one file by its name without `test_` and `.py` (`bridge` runs test_bridge.py).

Exit 0 when all passed, 1 on a failure, 77 when nothing ran or everything was skipped.
"""
import argparse
import sys
import unittest
from pathlib import Path

HERE = Path(__file__).resolve().parent
sys.path.insert(0, str(HERE))

SKIPPED = 77


def main():
    ap = argparse.ArgumentParser(description=__doc__)
    ap.add_argument("suite", nargs="?", default="all", help="harness, program, all or a file's name")
    ap.add_argument("-k", dest="patterns", action="append", help="only tests whose name contains this")
    ap.add_argument("-q", dest="verbosity", action="store_const", const=1, default=2)
    args = ap.parse_args()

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
    suite = unittest.TestSuite(loader.loadTestsFromName(m) for m in modules)
    result = unittest.TextTestRunner(verbosity=args.verbosity).run(suite)
    if not result.wasSuccessful():
        return 1
    if result.testsRun == len(result.skipped):
        print("e2e: no test ran", file=sys.stderr)
        return SKIPPED
    return 0


if __name__ == "__main__":
    sys.exit(main())
