#!/usr/bin/env python3
"""Load benchmark (not a test): the program against a bare one-view WebKitGTK window, in one run.

For each subject: the time from process start to the web origin's page `load` event, the PSS of the
whole process tree, and its CPU use (percent of one core) over the 10 s after load and over 10 s of
idle after that. The ratios (median of the run-by-run ratios) compare the program with the bare
window whose web view does not composite (what the program should match on a machine without a
GPU); the bare window with the engine's default is shown beside them. Runs on its own private
desktop (Xvfb, private D-Bus); the web engine's compositing switch of the test desktop is taken
out, so each subject decides alone.

Usage: /usr/bin/python3 bench/load_bench.py --binary build-test/src/harrowmint-desktop [--runs 3]
The binary must be built with HARROWMINT_WEB_ORIGIN=http://127.0.0.1:<port> of the fixture origin
(HARROWMINT_E2E_PORT, 47311 by default).
"""
import argparse
import os
import statistics
import sys
import time
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[1] / "tests" / "e2e"))
sys.path.insert(0, str(Path(__file__).resolve().parent))

from harness.dbus_tray import FakeWatcher  # noqa: E402
from harness.fixture_server import FixtureServer  # noqa: E402
from harness.session import Session  # noqa: E402
from startup_bench import pss_kib, tree_pids  # noqa: E402

BARE_WINDOW = Path(__file__).resolve().parent / "bare_window.py"
CLOCK_TICKS = os.sysconf("SC_CLK_TCK")
# A page shaped like a web app's first screen: a header, a long list and a spinner that turns for
# three seconds after load, then stops, so the idle reading sees a still page.
PAGE_BODY = """
<style>
  header { height: 56px; background: #1d3557; color: #fff; font: 20px sans-serif; padding: 16px; }
  li { font: 14px sans-serif; padding: 6px 16px; border-bottom: 1px solid #ddd; }
  .spinner { position: fixed; right: 24px; top: 12px; width: 32px; height: 32px;
             border: 4px solid #fff; border-top-color: transparent; border-radius: 50%;
             animation: spin 1s linear 3; }
  @keyframes spin { to { transform: rotate(360deg); } }
</style>
<header>Harrowmint<div class="spinner"></div></header>
<ul>""" + "".join(f"<li>Item {i}: some text of a list row</li>" for i in range(200)) + "</ul>"
STILL = "<style>.spinner { animation: none; }</style>"
LOAD_SCRIPT = """
const loaded = () => __e2e.report('bench-load', true, Date.now());
if (document.readyState === 'complete') loaded(); else addEventListener('load', loaded);
"""


def private_kib(pids):
    """Pages of the tree's processes that no other process maps (USS): unlike PSS, they do not
    shrink when other programs on the machine map the same libraries."""
    total = 0
    for pid in pids:
        try:
            with open(f"/proc/{pid}/smaps_rollup") as f:
                for line in f:
                    if line.startswith(("Private_Clean:", "Private_Dirty:")):
                        total += int(line.split()[1])
        except OSError:
            pass
    return total


def cpu_seconds(pids):
    """utime + stime of each process, by pid."""
    out = {}
    for pid in pids:
        try:
            with open(f"/proc/{pid}/stat") as f:
                fields = f.read().rsplit(")", 1)[1].split()
            out[pid] = (int(fields[11]) + int(fields[12])) / CLOCK_TICKS
        except (OSError, IndexError, ValueError):
            pass
    return out


def cpu_percent(root, seconds):
    """CPU of the tree under root over the next `seconds`, in percent of one core."""
    before = cpu_seconds(tree_pids(root))
    time.sleep(seconds)
    after = cpu_seconds(tree_pids(root))
    used = sum(t - before.get(pid, 0.0) for pid, t in after.items())
    return 100.0 * used / seconds


def one_run(subject, binary, window, idle_wait, body, with_pill=False):
    with Session(wm=True) as session, FakeWatcher(session.bus_address), FixtureServer() as server:
        server.set_page("/desktop-auth", body=body, script=LOAD_SCRIPT)
        if subject == "program":
            argv = [binary]
            if with_pill:  # the Now pill comes back at start, as after a run that showed it
                session.app_config_dir.mkdir(parents=True, exist_ok=True)
                (session.app_config_dir / "desktop-prefs.json").write_text('{"pillVisible": true}')
        else:
            argv = ["/usr/bin/python3", str(BARE_WINDOW), server.url("/desktop-auth"),
                    "--compositing", subject.split("-", 1)[1]]
        t0 = time.time()
        proc = session.spawn(argv, name=subject)
        report = server.wait_for_report("bench-load", 60)
        load_s = report.value / 1000.0 - t0
        request_s = server.wait_for_request("/desktop-auth", 1).time - t0
        after_load = cpu_percent(proc.pid, window)
        time.sleep(idle_wait)
        idle = cpu_percent(proc.pid, window)
        pids = tree_pids(proc.pid)
        memory_mib, private_mib = pss_kib(pids) / 1024, private_kib(pids) / 1024
        return dict(request=request_s * 1000, load=load_s * 1000, memory=memory_mib,
                    private=private_mib, cpu_load=after_load, cpu_idle=idle)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--binary", required=True)
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--window", type=float, default=10.0, help="seconds of each CPU reading")
    parser.add_argument("--idle-wait", type=float, default=5.0,
                        help="seconds between the after-load and the idle CPU readings")
    parser.add_argument("--no-spinner", action="store_true",
                        help="a still page: the CPU after load is then the engine's own")
    parser.add_argument("--with-pill", action="store_true",
                        help="the program also shows its Now pill (memory goal 1.25x)")
    args = parser.parse_args()
    body = PAGE_BODY + (STILL if args.no_spinner else "")
    subjects = ("program", "bare-never", "bare-default")
    rows = {s: [] for s in subjects}
    for run in range(args.runs):
        for subject in subjects:  # interleaved, so drift in the machine's load hits all alike
            rows[subject].append(one_run(subject, os.path.abspath(args.binary), args.window,
                                         args.idle_wait, body, args.with_pill))
            print(f"run {run + 1} {subject}: {rows[subject][-1]}", file=sys.stderr)

    def median(subject, key):
        return statistics.median(r[key] for r in rows[subject])

    # (key, label, unit, format, goal: the program's ratio to bare for time and memory, an
    # absolute bound for CPU after load)
    metrics = (("request", "start -> web origin page requested", "ms", "{:.0f}", None),
               ("load", "start -> web origin page loaded", "ms", "{:.0f}", ("ratio", 1.15)),
               ("memory", "PSS of the process tree", "MiB", "{:.0f}",
                ("ratio", 1.25 if args.with_pill else 1.10)),
               ("private", "of which its own (USS)", "MiB", "{:.0f}", ("ratio", 1.10)),
               ("cpu_load", f"CPU in the {args.window:.0f} s after load", "% of a core", "{:.1f}",
                ("bound", 10.0)),
               ("cpu_idle", f"CPU at idle ({args.window:.0f} s)", "% of a core", "{:.1f}", None))
    page = "still page" if args.no_spinner else "page with a 3 s spinner"
    if args.with_pill:
        page += ", the program with its Now pill shown"
    print(f"medians of {args.runs} runs, {page}; bare = the bare window without compositing")
    for key, label, unit, fmt, goal in metrics:
        values = "  ".join(f"{s} {fmt.format(median(s, key))}" for s in subjects)
        line = f"{label} ({unit}): {values}"
        if goal and goal[0] == "ratio":
            # Pair by pair, so drift in the machine's speed between runs cancels out.
            ratio = statistics.median(p[key] / b[key]
                                      for p, b in zip(rows["program"], rows["bare-never"]))
            line += f"  program/bare {ratio:.2f}x (goal <= {goal[1]:.2f}x)"
        elif goal:
            line += f"  (goal: program < {goal[1]:.0f})"
        print(line)

if __name__ == "__main__":
    main()
