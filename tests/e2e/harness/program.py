"""The program under test inside a Session, and X helpers to drive and read its windows."""
import os
import re
import shutil
import subprocess
import time
import unittest
from dataclasses import dataclass
from pathlib import Path

from . import config
from .png import read_png
from .session import CommandFailed, kill_group
from .wait import poll


# The first line of a sanitizer's report (ASan and LSan: "==pid==ERROR: ...", UBSan:
# "file:line:col: runtime error: ...").
SANITIZER_REPORT = re.compile(r"^==\d+==ERROR: (?:Address|Leak)Sanitizer|^\S+:\d+:\d+: runtime error: ", re.M)


# Lines that say the program went wrong although a test may pass: a failed web process, and GLib's
# criticals and warnings (a misused toolkit or engine call). A test that provokes one says so with
# Program.expect_output.
TROUBLE_LINE = re.compile(r"^.*(?:web view process failed|CRITICAL \*\*|WARNING \*\*).*$", re.M)


def binary_path():
    """The program binary from HARROWMINT_E2E_BINARY, or None."""
    path = os.environ.get(config.BINARY_ENV)
    return path if path and os.access(path, os.X_OK) else None


def require_binary():
    """Skip the calling test when no program binary is configured."""
    path = binary_path()
    if not path:
        raise unittest.SkipTest(f"{config.BINARY_ENV} is not set to an executable")
    return path


class Program:
    """One run of a binary on the session's desktop, output captured to files."""

    def __init__(self, session, args=(), *, binary=None, env=None, name="harrowmint"):
        self.session = session
        self.binary = binary or require_binary()
        self.args = [str(a) for a in args]
        self.env = dict(env or {})
        self.name = name
        self.proc = None
        self._offsets = {}
        self._expected = []
        self.stdout_path = session.logs / f"{name}.out"
        self.stderr_path = session.logs / f"{name}.err"

    def __enter__(self):
        return self.start()

    def __exit__(self, *exc):
        self.stop()
        return False

    def start(self):
        # A name may run more than once in a test: each run reads its own part of the log, and
        # what an earlier run wrote stays for its sanitizer check.
        self._offsets = {p: p.stat().st_size if p.exists() else 0
                         for p in (self.stdout_path, self.stderr_path)}
        self.proc = self.session.spawn([self.binary, *self.args], name=self.name, env=self.env)
        return self

    @property
    def pid(self):
        return self.proc.pid

    @property
    def returncode(self):
        return self.proc.poll()

    def running(self):
        return self.proc is not None and self.proc.poll() is None

    def wait(self, timeout=10.0):
        """Exit status (negative: killed by that signal); TimeoutError if still running."""
        try:
            return self.proc.wait(timeout * config.TIMEOUT_SCALE)
        except subprocess.TimeoutExpired:
            raise TimeoutError(f"{self.name} still running after {timeout} s\n{self.output_tail()}") from None

    def stop(self, timeout=5.0):
        """SIGTERM the program's process group, then SIGKILL; returns the exit status."""
        if self.proc is None:
            return None
        status = kill_group(self.proc, timeout)
        self.session.untrack(self.proc)
        return status

    def _read(self, path):
        return path.read_bytes()[self._offsets.get(path, 0):].decode(errors="replace")

    def stdout(self):
        return self._read(self.stdout_path)

    def stderr(self):
        return self._read(self.stderr_path)

    def sanitizer_report(self, chars=8000):
        """The first AddressSanitizer, LeakSanitizer or UndefinedBehaviorSanitizer report this run
        wrote, or None."""
        text = self.stderr()
        m = SANITIZER_REPORT.search(text)
        return text[m.start():m.start() + chars] if m else None

    def expect_output(self, pattern):
        """Lets a trouble line that matches pattern pass the after-test check: the test provokes it."""
        self._expected.append(re.compile(pattern))

    def trouble_lines(self):
        """Web-process failures and GLib criticals and warnings in this run's output that no
        expect_output allowed."""
        lines = [m.group(0) for text in (self.stdout(), self.stderr()) for m in TROUBLE_LINE.finditer(text)]
        return [line for line in lines if not any(rx.search(line) for rx in self._expected)]

    def output_tail(self, chars=4000):
        return f"--- stdout\n{self.stdout()[-chars:]}\n--- stderr\n{self.stderr()[-chars:]}"

    def wait_for_output(self, pattern, timeout=10.0, stream="stderr"):
        """First re.Match of pattern in stdout or stderr, as the program writes it."""
        read = self.stderr if stream == "stderr" else self.stdout
        rx = re.compile(pattern)

        def found():
            m = rx.search(read())
            if not m and not self.running():
                # One last read: output written just before exit.
                return rx.search(read()) or self._exited(pattern)
            return m

        return poll(found, timeout, message=lambda: f"{pattern!r} not in {stream}\n{self.output_tail()}")

    def _exited(self, pattern):
        raise AssertionError(f"{self.name} exited ({self.returncode}) before printing {pattern!r}\n"
                             f"{self.output_tail()}")


@dataclass
class Geometry:
    x: int
    y: int
    width: int
    height: int
    mapped: bool

    def center(self):
        return self.x + self.width // 2, self.y + self.height // 2


class Desktop:
    """X queries and input on a session's display (xdotool, xwininfo, xprop, wmctrl, import)."""

    def __init__(self, session):
        self.session = session

    def _run(self, *argv, check=True, timeout=10.0):
        return self.session.run(list(argv), check=check, timeout=timeout)

    # ---- finding windows

    def search(self, *, name=None, cls=None, classname=None, pid=None, visible=True):
        """Window ids matching all given criteria (name/cls/classname are regular expressions).

        pid is matched against the window's _NET_WM_PID, which GTK sets; a window whose client sets
        none (xmessage and other plain Xt programs) never matches a pid.
        """
        # --all: without it xdotool takes a window that meets any one criterion.
        base = ["xdotool", "search", "--all"] + (["--onlyvisible"] if visible else [])
        if pid is not None:
            base += ["--pid", str(pid)]
        # One xdotool pattern applies to every field flag, so each field gets its own search.
        patterns = [(f, v) for f, v in (("--name", name), ("--class", cls), ("--classname", classname))
                    if v is not None] or [("--name", ".*")]
        result = None
        for flag, value in patterns:
            r = self._run(*base, flag, value, check=False)
            ids = [int(w) for w in r.stdout.split()]
            result = ids if result is None else [w for w in result if w in ids]
        return result

    def wait_for_window(self, timeout=15.0, **criteria):
        """The first window matching `criteria` (see search) once it exists."""
        found = poll(lambda: self.search(**criteria), timeout,
                     message=lambda: f"no window matching {criteria} within {timeout} s\n"
                                     f"{self.describe()}")
        return found[0]

    def describe(self):
        """The window tree and the windows the window manager manages, for failure messages:
        a window that is there but unmanaged or unmapped shows why a search missed it."""
        tree = self._run("xwininfo", "-root", "-tree", check=False)
        managed = self._run("xprop", "-root", "_NET_CLIENT_LIST", "_NET_ACTIVE_WINDOW", check=False)
        return f"windows:\n{tree.stdout}{tree.stderr}\n{managed.stdout}{managed.stderr}"

    def wait_for_no_window(self, timeout=10.0, **criteria):
        poll(lambda: not self.search(**criteria), timeout,
             message=f"a window matching {criteria} is still there after {timeout} s")

    # ---- reading windows

    def geometry(self, wid):
        """Client area position (root coordinates), size and whether it is mapped and viewable."""
        # xwininfo walks up the window's parents; the window manager destroys a frame when it
        # lets a window go (on hide) and makes one when it takes it (on show), so a parent can
        # vanish between two of its requests. That is a reading taken mid-change: read again.
        # A window that is itself gone is an error.
        for _ in range(10):
            done = self._run("xwininfo", "-id", str(wid), check=False)
            bad = re.search(r"Bad Window: (0x[0-9a-f]+)", done.stderr)
            if done.returncode == 0 or not bad or int(bad.group(1), 16) == wid:
                break
        if done.returncode != 0:
            raise CommandFailed(done.returncode, done.args, done.stdout, done.stderr)
        out = done.stdout

        def field(label):
            return re.search(rf"{label}:\s+(-?\w+)", out).group(1)

        return Geometry(int(field("Absolute upper-left X")), int(field("Absolute upper-left Y")),
                        int(field("Width")), int(field("Height")), field("Map State") == "IsViewable")

    def window_name(self, wid):
        return self._run("xdotool", "getwindowname", str(wid)).stdout.rstrip("\n")

    def prop(self, wid, name):
        """Raw `xprop` value text of a property ('' when unset)."""
        r = self._run("xprop", "-id", str(wid), name, check=False)
        m = re.search(r"^[^=:]*?(?: = |\): )(.*)", r.stdout.strip(), re.S)
        return m.group(1).strip() if m else ""

    def window_class(self, wid):
        """(instance, class) of WM_CLASS."""
        return tuple(re.findall(r'"([^"]*)"', self.prop(wid, "WM_CLASS")))

    def wm_state(self, wid):
        """Set of _NET_WM_STATE atoms, e.g. {'_NET_WM_STATE_FULLSCREEN'}."""
        return set(re.findall(r"_NET_WM_STATE_\w+", self.prop(wid, "_NET_WM_STATE")))

    def active_window(self):
        r = self._run("xdotool", "getactivewindow", check=False)
        return int(r.stdout) if r.returncode == 0 and r.stdout.strip() else None

    def window_pid(self, wid):
        r = self._run("xdotool", "getwindowpid", str(wid), check=False)
        return int(r.stdout) if r.returncode == 0 and r.stdout.strip() else None

    # ---- acting on windows

    def activate(self, wid, timeout=5.0):
        """Raise and focus through the window manager, then wait until it is the active window."""
        self._run("xdotool", "windowactivate", str(wid), check=False)
        poll(lambda: self.active_window() == wid, timeout, message=f"window {wid} did not become active")

    def close(self, wid):
        """Ask politely, as a title-bar close button does (WM_DELETE_WINDOW via the window manager)."""
        if shutil.which("wmctrl", path=self.session.env.get("PATH")):
            self._run("wmctrl", "-i", "-c", hex(wid))
        else:
            # openbox binds alt+F4 to the same close request.
            self.key("alt+F4", window=wid)

    def key(self, *keys, window=None):
        """Press key combos through the X server (XTEST), e.g. key('ctrl+shift+f')."""
        if window is not None:
            self.activate(window)
        self._run("xdotool", "key", "--clearmodifiers", *keys)

    def type(self, text, window=None, delay_ms=12):
        if window is not None:
            self.activate(window)
        self._run("xdotool", "type", "--clearmodifiers", "--delay", str(delay_ms), text)

    def pointer(self):
        """(x, y) of the pointer on the screen."""
        out = self._run("xdotool", "getmouselocation", "--shell").stdout
        values = dict(line.split("=", 1) for line in out.split() if "=" in line)
        return int(values["X"]), int(values["Y"])

    def move_mouse(self, x, y):
        # --sync waits for the pointer to move, and so waits forever when it is there already.
        if self.pointer() != (x, y):
            self._run("xdotool", "mousemove", "--sync", str(x), str(y))

    def click(self, x, y, button=1):
        self.move_mouse(x, y)
        self._run("xdotool", "click", str(button))

    # ---- pixels

    def screenshot(self, name=None, window=None):
        """Capture the screen (or the visible part of one window) into artifacts/<name>.png; returns Image."""
        name = name or f"shot-{time.monotonic_ns()}"
        path = Path(self.session.artifacts) / f"{name}.png"
        # Unfiltered rows keep decoding in pure Python fast.
        self._run("import", "-silent", "-window", "root", "-depth", "8",
                  "-define", "png:compression-filter=0", "-define", "png:compression-level=1",
                  f"PNG24:{path}", timeout=30.0)
        image = read_png(path)
        if window is not None:
            g = self.geometry(window)
            image = image.crop(g.x, g.y, g.width, g.height)
            image.save(path)
        return image
