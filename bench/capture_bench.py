#!/usr/bin/env python3
"""Quick-capture benchmark (not a test): time from the capture shortcut to the capture window on
screen, over repeated captures in one run, with another program's text selected each time.

The grab's own waits put the floor at 380 ms (200 ms before the copy keys, 180 ms for the copy);
a capture whose copy is missed takes the 730 ms path and opens without the text.

Usage: python3 bench/capture_bench.py --binary build-test/src/harrowmint-desktop [--grabs 8]
The binary must be built with the e2e fixture origin (HARROWMINT_WEB_ORIGIN=http://127.0.0.1:<port>,
the port in HARROWMINT_E2E_PORT or the harness default).
"""
import argparse
import os
import statistics
import subprocess
import sys
import time
from pathlib import Path
from urllib.parse import parse_qs

sys.path.insert(0, str(Path(__file__).resolve().parents[1] / "tests" / "e2e"))

from harness.dbus_tray import FakeWatcher  # noqa: E402
from harness.fixture_server import FixtureServer  # noqa: E402
from harness.program import Desktop, Program  # noqa: E402
from harness.session import Session  # noqa: E402
from harness.wait import poll  # noqa: E402

TITLE = "^Quick capture — Harrowmint$"
FLOOR_MS = 380
GI_PYTHON = "/usr/bin/python3" if Path("/usr/bin/python3").exists() else sys.executable
SOURCE_APP = r"""
import sys
import gi
gi.require_version("Gtk", "3.0")
from gi.repository import GLib, Gtk
win = Gtk.Window(title="Bench source")
entry = Gtk.Entry(text=sys.argv[1])
win.add(entry)
win.connect("focus-in-event", lambda *a: entry.select_region(0, -1))
win.show_all()
GLib.idle_add(lambda: print("ready", flush=True))
Gtk.main()
"""


def run(binary, grabs):
    """[(milliseconds to the window on screen, whether the capture carried the text)]"""
    text = "Benchmark selection"
    with Session(wm=True) as session, FakeWatcher(session.bus_address) as watcher, \
            FixtureServer() as server:
        desktop = Desktop(session)
        source = session.spawn([GI_PYTHON, "-c", SOURCE_APP, text], name="source",
                               stdout=subprocess.PIPE)
        source.stdout.readline()
        prog = Program(session, binary=binary, name="bench").start()
        watcher.wait_for_item(30)
        desktop.wait_for_window(name="^Harrowmint$", pid=prog.pid, timeout=30)
        source_window = desktop.wait_for_window(name="^Bench source$", pid=source.pid)
        rows = []
        wid = None

        def shown():
            # By exact name: xdotool's pattern with the em dash also matches the main window.
            if wid is not None:
                return [wid] if desktop.geometry(wid).mapped else []
            # Without the pid: a search by pid is slow while the new window is being built.
            return desktop.search(name=TITLE)

        for seen in range(grabs):
            desktop.activate(source_window)
            t0 = time.monotonic()
            desktop._run("xdotool", "key", "--clearmodifiers", "ctrl+shift+f")
            wid = poll(shown, 20, interval=0.005)[0]
            shown_ms = (time.monotonic() - t0) * 1000
            request = poll(lambda: [r for r in server.requests("/capture")
                                    if "hadSelection" in parse_qs(r.query)][seen:], 20,
                           message=f"capture {seen + 1} did not load its page\n"
                                   f"{[r.query for r in server.requests('/capture')]}\n"
                                   f"{prog.output_tail()}")[0]
            carried = parse_qs(request.query).get("initialText") == [text]
            rows.append((shown_ms, carried))
            desktop.close(wid)
            poll(lambda: not shown(), 10, message="the capture window stayed on screen")
        prog.stop()
        return rows


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--binary", required=True)
    parser.add_argument("--grabs", type=int, default=8)
    args = parser.parse_args()
    rows = run(os.path.abspath(args.binary), args.grabs)
    for i, (ms, carried) in enumerate(rows, 1):
        print(f"capture {i}: window shown after {ms:.0f} ms "
              f"({ms / FLOOR_MS:.2f}x the 380 ms floor), text {'carried' if carried else 'MISSED'}")
    rest = [ms for ms, _ in rows[1:]]
    if rest:
        print(f"captures after the first: min {min(rest):.0f} ms, median "
              f"{statistics.median(rest):.0f} ms, max {max(rest):.0f} ms; "
              f"{sum(c for _, c in rows)}/{len(rows)} carried the text")


if __name__ == "__main__":
    main()
