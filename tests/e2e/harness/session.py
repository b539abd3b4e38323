"""A private desktop for one test: Xvfb, optional openbox, a private D-Bus session bus, temp HOME."""
import os
import re
import select
import shlex
import shutil
import signal
import subprocess
import tempfile
import time
from pathlib import Path

from . import config
from .wait import poll

# Variables of the caller's desktop that must not leak into the test desktop.
# WEBKIT_: a user's desktop sets none of the engine's switches; a test that needs one sets it.
_DROPPED_PREFIXES = ("XDG_", "DBUS_", "WAYLAND_", "GNOME_", "KDE_", "LC_", "WEBKIT_")
_DROPPED = {"DISPLAY", "XAUTHORITY", "HOME", "SESSION_MANAGER", "LANGUAGE", "DESKTOP_SESSION",
            "GDK_BACKEND", "GTK_MODULES", "GSETTINGS_BACKEND", "GIO_USE_VFS"}


def kill_group(proc, timeout=3.0):
    """SIGTERM the process group of `proc` (started with its own session), then SIGKILL what is left."""
    if proc is None:
        return None
    pgid = proc.pid
    try:
        os.killpg(pgid, signal.SIGTERM)
    except (ProcessLookupError, PermissionError):
        pass
    try:
        proc.wait(timeout)
    except subprocess.TimeoutExpired:
        pass
    # Children (e.g. web engine helpers) may outlive the leader.
    try:
        os.killpg(pgid, signal.SIGKILL)
    except (ProcessLookupError, PermissionError):
        pass
    try:
        return proc.wait(timeout)
    except subprocess.TimeoutExpired:
        return None



class CommandFailed(subprocess.CalledProcessError):
    """A failed desktop command, with what it wrote to stderr: the exit status alone rarely tells."""

    def __str__(self):
        return f"{super().__str__()} It wrote: {(self.stderr or '').strip() or '(nothing)'}"

class Session:
    """Context manager; `env` is what every process of the test desktop runs with."""

    def __init__(self, *, wm=True, dbus=True, screen="1920x1080x24", keep=None, extra_env=None):
        self.want_wm = wm
        self.want_dbus = dbus
        self.screen = screen
        self.keep = bool(os.environ.get(config.KEEP_ENV)) if keep is None else keep
        self.extra_env = dict(extra_env or {})
        self.env = {}
        self.display = None
        self.bus_address = None
        self.tmp = None
        self._procs = []  # (name, Popen), cleaned up in reverse order
        self._xvfb = self._wm = self._bus = None

    # ---- lifecycle

    def __enter__(self):
        try:
            self.start()
        except BaseException:
            self.close()
            raise
        return self

    def __exit__(self, *exc):
        self.close()
        return False

    def start(self):
        self.tmp = Path(tempfile.mkdtemp(prefix="hm-e2e-"))
        self.home = self.tmp / "home"
        self.config_home = self.home / ".config"
        self.data_home = self.home / ".local" / "share"
        self.cache_home = self.home / ".cache"
        self.runtime_dir = self.tmp / "runtime"
        self.logs = self.tmp / "logs"
        self.artifacts = self.tmp / "artifacts"
        for d in (self.config_home, self.data_home, self.cache_home, self.logs, self.artifacts):
            d.mkdir(parents=True, exist_ok=True)
        self.runtime_dir.mkdir(mode=0o700)
        os.chmod(self.runtime_dir, 0o700)  # umask-proof
        self.env = self._base_env()
        self._start_xvfb()
        if self.want_dbus:
            self._start_bus()
            self._start_accessibility()
        if self.want_wm:
            self._start_wm()
        return self

    def close(self):
        for name, proc in reversed(self._procs):
            kill_group(proc)
            for stream in (proc.stdout, proc.stderr):
                if stream:
                    stream.close()
        self._procs.clear()
        if self.tmp and self.tmp.exists():
            if self.keep:
                print(f"[e2e] kept session files in {self.tmp}")
            else:
                shutil.rmtree(self.tmp, ignore_errors=True)

    # ---- paths

    @property
    def app_config_dir(self):
        """The program's configuration directory under this session's XDG_CONFIG_HOME."""
        return self.config_home / config.APP_ID

    @property
    def autostart_file(self):
        """The start-at-sign-in entry the program writes."""
        return self.config_home / "autostart" / f"{config.APP_ID}.desktop"

    # ---- processes

    def spawn(self, argv, *, name=None, env=None, stdin=subprocess.DEVNULL, stdout=None, stderr=None,
              cwd=None, pass_fds=()):
        """Start a process in its own process group; it is killed with the session.

        stdout/stderr default to files logs/<name>.out and logs/<name>.err.
        """
        name = name or Path(argv[0]).name
        full_env = dict(self.env)
        full_env.update(env or {})
        out = stdout if stdout is not None else open(self.logs / f"{name}.out", "ab")
        err = stderr if stderr is not None else open(self.logs / f"{name}.err", "ab")
        try:
            proc = subprocess.Popen([str(a) for a in argv], env=full_env, stdin=stdin, stdout=out,
                                    stderr=err, cwd=cwd or self.home, start_new_session=True,
                                    pass_fds=pass_fds)
        finally:
            for f, given in ((out, stdout), (err, stderr)):
                if given is None:
                    f.close()
        self._procs.append((name, proc))
        return proc

    def untrack(self, proc):
        self._procs = [(n, p) for n, p in self._procs if p is not proc]

    def run(self, argv, *, timeout=10.0, check=True, input=None, env=None):
        """Run a short command on the test desktop; returns CompletedProcess with text output."""
        full_env = dict(self.env)
        full_env.update(env or {})
        done = subprocess.run([str(a) for a in argv], env=full_env, input=input, capture_output=True,
                              text=True, timeout=timeout, stdin=None if input else subprocess.DEVNULL)
        if check and done.returncode != 0:
            raise CommandFailed(done.returncode, done.args, done.stdout, done.stderr)
        return done

    def log_text(self, name):
        """Both log files of a spawned process, for failure messages."""
        parts = []
        for suffix in ("out", "err"):
            p = self.logs / f"{name}.{suffix}"
            if p.exists():
                parts.append(p.read_text(errors="replace"))
        return "".join(parts)

    # ---- pieces

    def _base_env(self):
        env = {k: v for k, v in os.environ.items()
               if k not in _DROPPED and not k.startswith(_DROPPED_PREFIXES)}
        env.update({
            "HOME": str(self.home),
            "XDG_CONFIG_HOME": str(self.config_home),
            "XDG_DATA_HOME": str(self.data_home),
            "XDG_CACHE_HOME": str(self.cache_home),
            "XDG_RUNTIME_DIR": str(self.runtime_dir),
            "XDG_SESSION_TYPE": "x11",
            "LANG": "C.UTF-8",
        })
        if os.geteuid() == 0:
            # The web process sandbox cannot start as root in a container; test desktops only.
            env["WEBKIT_DISABLE_SANDBOX_THIS_IS_DANGEROUS"] = "1"
        env.update(self.extra_env)
        return env

    def _start_xvfb(self):
        rfd, wfd = os.pipe()
        try:
            self._xvfb = self.spawn(
                ["Xvfb", "-displayfd", str(wfd), "-screen", "0", self.screen, "-nolisten", "tcp",
                 "-noreset", "-dpi", "96"], name="xvfb", pass_fds=(wfd,))
            os.close(wfd)
            wfd = None
            number = self._read_line(rfd, 15.0, "Xvfb did not report its display")
        finally:
            os.close(rfd)
            if wfd is not None:
                os.close(wfd)
        self.display = f":{int(number)}"
        self.env["DISPLAY"] = self.display
        poll(lambda: self.run(["xdpyinfo"], check=False, timeout=5).returncode == 0, 15.0,
             message=f"Xvfb on {self.display} does not answer:\n{self.log_text('xvfb')}")

    def _start_bus(self):
        rfd, wfd = os.pipe()
        try:
            self._bus = self.spawn(
                ["dbus-daemon", "--session", "--nofork", "--nopidfile", "--nosyslog",
                 f"--address=unix:path={self.runtime_dir / 'bus'}", f"--print-address={wfd}"],
                name="dbus-daemon", pass_fds=(wfd,))
            os.close(wfd)
            wfd = None
            self.bus_address = self._read_line(rfd, 10.0, "dbus-daemon did not print its address")
        finally:
            os.close(rfd)
            if wfd is not None:
                os.close(wfd)
        self.env["DBUS_SESSION_BUS_ADDRESS"] = self.bus_address

    def _start_accessibility(self):
        """The accessibility bus and its registry, up before any program starts, as a desktop
        session starts them at sign-in. Left to activation on first use, they come up while the
        web engine waits for them, which under load held its first page loads past a minute."""
        self.spawn(["/usr/libexec/at-spi-bus-launcher", "--launch-immediately"],
                   name="at-spi-bus-launcher")

        def a11y_address():
            r = self.run(["gdbus", "call", "--session", "--dest", "org.a11y.Bus", "--object-path",
                          "/org/a11y/bus", "--method", "org.a11y.Bus.GetAddress"],
                         check=False, timeout=30)
            found = re.search(r"'([^']+)'", r.stdout) if r.returncode == 0 else None
            return found.group(1) if found else None

        address = poll(a11y_address, 60.0, message=lambda: "the accessibility bus did not start:\n"
                       + self.log_text("at-spi-bus-launcher"))

        def registry_answers():
            r = self.run(["gdbus", "call", "--address", address, "--dest",
                          "org.a11y.atspi.Registry", "--object-path", "/org/a11y/atspi/registry",
                          "--method", "org.freedesktop.DBus.Peer.Ping"], check=False, timeout=30)
            return r.returncode == 0

        poll(registry_answers, 60.0, message="the accessibility registry did not start")

    def _start_wm(self):
        # Openbox names itself on the root window early in its start; a window mapped between
        # then and the end of the start can stay unmanaged and unmapped for good (seen with
        # xmessage on a busy machine). The command given to --startup runs once the start is
        # over, so the desktop is ready when it has run.
        ready = self.tmp / "openbox-ready"
        self._wm = self.spawn(["openbox", "--sm-disable", "--startup", f"touch {shlex.quote(str(ready))}"],
                              name="openbox")

        def wm_ready():
            if self._wm.poll() is not None:
                raise RuntimeError(f"openbox exited:\n{self.log_text('openbox')}")
            return ready.exists()

        poll(wm_ready, 15.0, message=lambda: f"openbox did not start:\n{self.log_text('openbox')}")

    def _read_line(self, fd, timeout, message):
        """Read one line from a pipe that a child writes once it is ready."""
        deadline = time.monotonic() + timeout
        data = b""
        while b"\n" not in data:
            left = deadline - time.monotonic()
            if left <= 0:
                raise TimeoutError(message)
            ready, _, _ = select.select([fd], [], [], left)
            if ready:
                chunk = os.read(fd, 4096)
                if not chunk:
                    break
                data += chunk
        line = data.split(b"\n", 1)[0].decode().strip()
        if not line:
            raise RuntimeError(message)
        return line
