#!/usr/bin/env python3
"""Load benchmark (not a test): the program against a bare one-view WebKitGTK window, in one run.

For each subject: the time from process start to the web origin's page `load` event, the PSS of the
whole process tree, and its CPU use (percent of one core, from the kernel's per-thread run time)
over the 10 s after load and over a longer idle stretch after that, with the threads' wake-ups
(context switches) per second at idle. Nothing in the environment chooses the rendering: the
program chooses its own, and each page reports whether it composites. The bare window
(bench/bare_window.c, built here with cc and pkg-config) is measured twice, with its view's
hardware-acceleration policy set to never and with the engine's default; the ratios (median of
the run-by-run ratios) compare the program with the bare window that renders as the program
chose to, and the other bare window is shown beside them. Both windows have the same size, and
any CPU list given to taskset holds for every subject alike.

Usage: [taskset -c 4-7] /usr/bin/python3 bench/load_bench.py \
           --binary build-test/src/harrowmint-desktop [--runs 3] [--with-pill] [--no-spinner]
The binary must be built with HARROWMINT_WEB_ORIGIN=http://127.0.0.1:<port> of the fixture origin
(HARROWMINT_E2E_PORT, 47311 by default).
"""
import argparse
import os
import statistics
import subprocess
import sys
import tempfile
import time
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[1] / "tests" / "e2e"))
sys.path.insert(0, str(Path(__file__).resolve().parent))

from harness.dbus_tray import FakeWatcher  # noqa: E402
from harness.fixture_server import FixtureServer  # noqa: E402
from harness.program import TROUBLE_LINE, Desktop  # noqa: E402
from harness.session import Session  # noqa: E402
from startup_bench import pss_kib, tree_pids  # noqa: E402

BARE_WINDOW_SOURCE = Path(__file__).resolve().parent / "bare_window.c"
# The program's first-run window on the bench desktop's 1920x1080 screen; the bare window gets
# the same, since the size of what is drawn weighs on both memory and CPU.
WINDOW_SIZE = "1280x800"
PILL_TITLE = "^Harrowmint — Now$"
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
# The engine offers 3D transforms to a page only while it composites.
LOAD_SCRIPT = """
const loaded = () => __e2e.report('bench-load', true, {
  at: Date.now(), compositing: matchMedia('(-webkit-transform-3d)').matches });
if (document.readyState === 'complete') loaded(); else addEventListener('load', loaded);
"""


def build_bare_window(directory):
    """Compiles the bare window against the system's GTK and WebKitGTK; returns its path."""
    flags = subprocess.run(["pkg-config", "--cflags", "--libs", "gtk+-3.0", "webkit2gtk-4.1"],
                           capture_output=True, text=True, check=True).stdout.split()
    out = Path(directory) / "bare-window"
    subprocess.run(["cc", "-O2", str(BARE_WINDOW_SOURCE), "-o", str(out), *flags], check=True)
    return out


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


def thread_counters(pids):
    """(run time in ns, context switches) of every thread of the given processes, by thread id."""
    out = {}
    for pid in pids:
        try:
            tids = os.listdir(f"/proc/{pid}/task")
        except OSError:
            continue
        for tid in tids:
            base = f"/proc/{pid}/task/{tid}"
            try:
                with open(f"{base}/schedstat") as f:
                    run_ns = int(f.read().split()[0])
                with open(f"{base}/status") as f:
                    switches = sum(int(line.split()[1]) for line in f
                                   if line.startswith(("voluntary_ctxt", "nonvoluntary_ctxt")))
            except (OSError, IndexError, ValueError):
                continue
            out[int(tid)] = (run_ns, switches)
    return out


def cpu_reading(root, seconds, step=1.0):
    """CPU of the tree under root over the next `seconds`, in percent of one core, and its
    threads' context switches per second. Read at every step, so that a thread that ends within
    the stretch still counts up to its last reading, and one that starts counts from zero."""
    first = thread_counters(tree_pids(root))
    last = dict(first)
    end = time.monotonic() + seconds
    while True:
        left = end - time.monotonic()
        if left <= 0:
            break
        time.sleep(min(step, left))
        last.update(thread_counters(tree_pids(root)))
    run_ns = sum(v[0] - first.get(t, (0, 0))[0] for t, v in last.items())
    switches = sum(v[1] - first.get(t, (0, 0))[1] for t, v in last.items())
    return 100.0 * run_ns / 1e9 / seconds, switches / seconds


def one_run(subject, binary, bare_window, args, body):
    with Session(wm=True) as session, FakeWatcher(session.bus_address), FixtureServer() as server:
        server.set_page("/desktop-auth", body=body, script=LOAD_SCRIPT)
        if subject == "program":
            argv = [binary]
            if args.with_pill:  # the Now pill comes back at start, as after a run that showed it
                session.app_config_dir.mkdir(parents=True, exist_ok=True)
                (session.app_config_dir / "desktop-prefs.json").write_text('{"pillVisible": true}')
        else:
            argv = [bare_window, server.url("/desktop-auth"), WINDOW_SIZE, subject.split("-", 1)[1]]
        t0 = time.time()
        proc = session.spawn(argv, name=subject)
        report = server.wait_for_report("bench-load", 60)
        load_s = report.value["at"] / 1000.0 - t0
        request_s = server.wait_for_request("/desktop-auth", 1).time - t0
        after_load, _ = cpu_reading(proc.pid, args.window)
        if subject == "program" and args.with_pill:
            Desktop(session).wait_for_window(name=PILL_TITLE, timeout=10)
        time.sleep(args.idle_wait)
        idle, wakeups = cpu_reading(proc.pid, args.idle_window)
        pids = tree_pids(proc.pid)
        memory_mib, private_mib = pss_kib(pids) / 1024, private_kib(pids) / 1024
        trouble = TROUBLE_LINE.findall(session.log_text(subject))
        if trouble:
            # A failed web process or a misused engine call makes every figure of the run moot.
            raise RuntimeError(f"{subject} went wrong during the run:\n" + "\n".join(trouble))
        return dict(request=request_s * 1000, load=load_s * 1000, memory=memory_mib,
                    private=private_mib, cpu_load=after_load, cpu_idle=idle, wakeups=wakeups,
                    compositing=bool(report.value["compositing"]), processes=len(pids))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--binary", required=True)
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--window", type=float, default=10.0,
                        help="seconds of the CPU reading after load")
    parser.add_argument("--idle-wait", type=float, default=5.0,
                        help="seconds between the after-load and the idle CPU readings")
    parser.add_argument("--idle-window", type=float, default=30.0,
                        help="seconds of the idle CPU reading (one stop-reminder check falls in 30 s)")
    parser.add_argument("--no-spinner", action="store_true",
                        help="a still page: the CPU after load is then the engine's own")
    parser.add_argument("--with-pill", action="store_true",
                        help="the program also shows its Now pill (memory goal 1.25x)")
    args = parser.parse_args()
    body = PAGE_BODY + (STILL if args.no_spinner else "")
    subjects = ("program", "bare-never", "bare-default")
    rows = {s: [] for s in subjects}
    with tempfile.TemporaryDirectory(prefix="hm-bench-") as tmp:
        bare_window = build_bare_window(tmp)
        for run in range(args.runs):
            for subject in subjects:  # interleaved, so drift in the machine's load hits all alike
                rows[subject].append(one_run(subject, os.path.abspath(args.binary), bare_window,
                                             args, body))
                print(f"run {run + 1} {subject}: {rows[subject][-1]}", file=sys.stderr)

    choices = {r["compositing"] for r in rows["program"]}
    if len(choices) != 1:
        raise RuntimeError("the program composited in some runs and not in others")
    composites = choices.pop()
    baseline = "bare-default" if composites else "bare-never"
    for subject in ("bare-never", "bare-default"):
        wanted = subject == "bare-default"
        if any(r["compositing"] != wanted for r in rows[subject]) and subject == baseline:
            raise RuntimeError(f"{subject} did not render as its policy says")

    def median(subject, key):
        return statistics.median(r[key] for r in rows[subject])

    def ratio(key):
        # Pair by pair, so drift in the machine's speed between runs cancels out.
        return statistics.median(p[key] / b[key] for p, b in zip(rows["program"], rows[baseline])
                                 if b[key] > 0)

    # (key, label, unit, format, goal: the program's ratio to the baseline for time, memory and
    # idle CPU, an absolute bound for CPU after load)
    metrics = (("request", "start -> web origin page requested", "ms", "{:.0f}", None),
               ("load", "start -> web origin page loaded", "ms", "{:.0f}", ("ratio", 1.15)),
               ("memory", "PSS of the process tree", "MiB", "{:.0f}",
                ("ratio", 1.25 if args.with_pill else 1.10)),
               ("private", "of which its own (USS)", "MiB", "{:.0f}", ("ratio", None)),
               ("cpu_load", f"CPU in the {args.window:.0f} s after load", "% of a core", "{:.1f}",
                ("bound", 10.0)),
               ("cpu_idle", f"CPU at idle ({args.idle_window:.0f} s)", "% of a core", "{:.2f}",
                ("ratio", 1.0)),
               ("wakeups", "context switches at idle", "per s", "{:.1f}", ("ratio", None)))
    page = "still page" if args.no_spinner else "page with a 3 s spinner"
    if args.with_pill:
        page += ", the program with its Now pill shown"
    processes = statistics.median(r["processes"] for r in rows["program"])
    print(f"medians of {args.runs} runs, {page}; the program composites: "
          f"{'yes' if composites else 'no'} ({processes:.0f} processes); "
          f"bare = {baseline} (the bare window that renders as the program does)")
    for key, label, unit, fmt, goal in metrics:
        values = "  ".join(f"{s} {fmt.format(median(s, key))}" for s in subjects)
        line = f"{label} ({unit}): {values}"
        if goal and goal[0] == "ratio":
            line += f"  program/bare {ratio(key):.2f}x"
            if goal[1] is not None:
                line += f" (goal <= {goal[1]:.2f}x)"
        elif goal:
            line += f"  (goal: program < {goal[1]:.0f})"
        print(line)


if __name__ == "__main__":
    main()
