#!/usr/bin/env python3
"""Start-up benchmark (not a test): time from process start to the start page's first paint and to
the web origin's first request, and the memory of the program with its web processes.

Usage: python3 bench/startup_bench.py --binary build-test/src/harrowmint-desktop [--runs 5]
The binary must be built with HARROWMINT_WEB_ORIGIN=http://127.0.0.1:47311 (the test build).
"""
import argparse
import os
import statistics
import sys
import time
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[1] / "tests" / "e2e"))

from harness.dbus_tray import FakeWatcher  # noqa: E402
from harness.fixture_server import FixtureServer  # noqa: E402
from harness.png import parse_color  # noqa: E402
from harness.program import Desktop, Program  # noqa: E402
from harness.session import Session  # noqa: E402

START_PAGE_BACKGROUND = parse_color("#FBFBFD")


def tree_pids(root):
    """The process and all its descendants, from /proc."""
    children = {}
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/stat") as f:
                ppid = int(f.read().rsplit(")", 1)[1].split()[1])
        except OSError:
            continue
        children.setdefault(ppid, []).append(int(entry))
    pids, todo = [], [root]
    while todo:
        pid = todo.pop()
        pids.append(pid)
        todo.extend(children.get(pid, []))
    return pids


def pss_kib(pids):
    total = 0
    for pid in pids:
        try:
            with open(f"/proc/{pid}/smaps_rollup") as f:
                for line in f:
                    if line.startswith("Pss:"):
                        total += int(line.split()[1])
        except OSError:
            pass
    return total


def one_run(binary, settle):
    with Session(wm=True) as session, FakeWatcher(session.bus_address), FixtureServer() as server:
        server.set_hang("/desktop-auth")  # keep the start page on screen while it is measured
        desktop = Desktop(session)
        t0 = time.monotonic()
        prog = Program(session, binary=binary, name="bench").start()
        first_paint = first_request = None
        deadline = t0 + 30
        while time.monotonic() < deadline and (first_paint is None or first_request is None):
            now = time.monotonic() - t0
            if first_request is None and server.requests("/desktop-auth"):
                first_request = now
            if first_paint is None:
                image = desktop.screenshot()
                if image.fraction(START_PAGE_BACKGROUND, tolerance=2) > 0.05:
                    first_paint = now
            time.sleep(0.01)
        time.sleep(settle)
        memory = pss_kib(tree_pids(prog.pid))
        server.release_hangs()
        prog.stop()
        return first_paint, first_request, memory


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--binary", required=True)
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--settle", type=float, default=5.0, help="seconds before memory is read")
    args = parser.parse_args()
    rows = [one_run(os.path.abspath(args.binary), args.settle) for _ in range(args.runs)]

    def report(name, values, unit, scale=1.0):
        values = [v * scale for v in values if v is not None]
        if not values:
            print(f"{name}: not reached")
            return
        print(f"{name}: min {min(values):.0f} {unit}, median {statistics.median(values):.0f} {unit}, "
              f"max {max(values):.0f} {unit} ({len(values)} runs)")

    report("start -> start page first paint", [r[0] for r in rows], "ms", 1000)
    report("start -> first request of the web origin", [r[1] for r in rows], "ms", 1000)
    report("PSS of the program and its web processes", [r[2] for r in rows], "MiB", 1 / 1024)


if __name__ == "__main__":
    main()
