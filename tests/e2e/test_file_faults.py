"""The program's own files when the machine fails it: a configuration folder on a read-only or full
file system, and the program killed at any moment while it saves."""
import json
import os
import random
import shutil
import signal
import subprocess
import sys
import threading
import time
import unittest
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))

from gi.repository import GLib  # noqa: E402

from harness.case import ProgramTestCase  # noqa: E402
from harness.fixture_server import invoke_script  # noqa: E402
from harness.wait import poll  # noqa: E402

PREFS_KEYS = {"autostartAsked", "pillVisible", "pillX", "pillY", "stopRemindersEnabled",
              "stopAlertsDay", "stopAlertsFired30m", "stopAlertsFiredStop"}
TASK = {"id": 7, "now": "Write report", "stopAt": "17:30", "status": "in_progress"}
# Above the highest pid Linux hands out: the writer of such a temporary file surely ended.
GONE_PID = 4194305


def temporaries(folder):
    """Names of the temporary files that saves leave while they run."""
    return sorted(p.name for p in folder.glob("*.tmp-*")) if folder.is_dir() else []


class FileFaultsTest(ProgramTestCase):
    @property
    def prefs_file(self):
        return self.session.app_config_dir / "desktop-prefs.json"

    @property
    def state_file(self):
        return self.session.app_config_dir / ".window-state.json"

    def start(self, name="harrowmint", script=""):
        if script:
            self.server.set_page_script("/desktop-auth", script)
        started = time.time()
        prog = self.launch(name=name)
        return prog, self.watcher.wait_for_item(30, since=started)

    def switched_on(self, item, label):
        return item.find_menu_item(label).toggle_state == 1

    def assert_files_whole(self, when):
        """Every file of ours reads as a whole version: never a part of one."""
        if self.prefs_file.exists():
            prefs = json.loads(self.prefs_file.read_text())
            self.assertEqual(set(prefs), PREFS_KEYS, f"{when}: {prefs}")
        if self.state_file.exists():
            state = json.loads(self.state_file.read_text())
            self.assertIsInstance(state.get("main"), dict, f"{when}: {state}")
        if self.session.autostart_file.exists():
            lines = self.session.autostart_file.read_text().splitlines()
            self.assertEqual(lines[0], "[Desktop Entry]", when)
            self.assertTrue([line for line in lines if line.startswith("Exec=")], f"{when}: {lines}")


class ConfigFolderFaultsTest(FileFaultsTest):
    def snapshot(self):
        root = self.session.config_home
        return {str(p.relative_to(root)): p.read_bytes() for p in root.rglob("*") if p.is_file()}

    def break_config_folder(self, row):
        """Makes the configuration folder read-only or full, its files kept; returns what to ignore."""
        root = self.session.config_home
        if os.geteuid() != 0:
            if row == "full":
                self.skipTest("a full file system needs a small mount, which needs root")
            # Without root the permission bits hold; as root they would not.
            folders = [root, *[p for p in root.rglob("*") if p.is_dir()]]
            for folder in folders:
                folder.chmod(0o555)
            self.addCleanup(lambda: [f.chmod(0o755) for f in folders])
            return set()

        # As root: a small file system of its own over the folder, holding the same files.
        saved = self.session.tmp / "config-saved"
        shutil.copytree(root, saved, symlinks=True)
        mounted = subprocess.run(["mount", "-t", "tmpfs", "-o", "size=256k,mode=0755",
                                  "hm-e2e-config", str(root)], capture_output=True, text=True)
        if mounted.returncode != 0:
            # A container without the right to mount: say so rather than fail on the machine.
            self.skipTest(f"root, but no mount here: {mounted.stderr.strip()}")
        self.addCleanup(subprocess.run, ["umount", "-l", str(root)], check=False)
        shutil.copytree(saved, root, symlinks=True, dirs_exist_ok=True)
        if row == "read-only":
            subprocess.run(["mount", "-o", "remount,ro", str(root)], check=True, capture_output=True)
            return set()
        filler = root / "filler"
        with open(filler, "wb", buffering=0) as f:
            try:
                while True:
                    f.write(b"\0" * 4096)
            except OSError:
                pass  # the file system is full
        return {filler.name}

    def test_on_a_read_only_file_system_the_program_runs_on_and_its_files_stay(self):
        self.run_on_a_broken_folder("read-only")

    def test_on_a_full_file_system_the_program_runs_on_and_its_files_stay(self):
        self.run_on_a_broken_folder("full")

    def run_on_a_broken_folder(self, row):
        # The sign-in offer is behind us; a first run writes every file: both switches on, then
        # the window's state at exit.
        self.session.app_config_dir.mkdir(parents=True)
        self.prefs_file.write_text(json.dumps({
            "autostartAsked": True, "pillVisible": False, "pillX": None, "pillY": None,
            "stopRemindersEnabled": False, "stopAlertsDay": None, "stopAlertsFired30m": False,
            "stopAlertsFiredStop": False}))
        prog, item = self.start(name=f"writer-{row}")
        for label in ("Stop reminders", "Start at sign-in"):
            item.click(label)
            poll(lambda: self.switched_on(item, label), 10, message=f"{label} stayed off")
        self.quit_from_tray(prog, item)
        before = self.snapshot()
        self.assertEqual(len(before), 3, sorted(before))
        ignored = self.break_config_folder(row)

        script = "\n".join([
            "await __e2e.listen('done', 'presence-done');",
            invoke_script("set-presence", "set-presence", TASK),
        ])
        prog, item = self.start(name=f"on-{row}", script=script)
        # What the files say still holds.
        self.assertTrue(self.switched_on(item, "Stop reminders"))
        self.assertTrue(self.switched_on(item, "Start at sign-in"))
        # Pages, the tray and its switches go on working; what cannot be saved is not.
        self.assertTrue(self.server.wait_for_report("set-presence", 60).ok)
        poll(lambda: item.title == "Write report \u00b7 5:30 pm", 10, message="no task in the tray")
        item.click("Stop reminders")
        item.click("Mark done")
        self.assertEqual(self.server.wait_for_report("done", 10).value, {"id": 7})
        wid = self.desktop.wait_for_window(name="^Harrowmint$", pid=prog.pid, timeout=30)
        self.desktop._run("xdotool", "windowmove", str(wid), "210", "170")
        self.assertIn("Mark done", [n.label for n in item.menu_items()])
        self.quit_from_tray(prog, item)

        after = {k: v for k, v in self.snapshot().items() if k not in ignored}
        self.assertEqual(after, before, "a file changed, went or came")


class KilledWhileSavingTest(FileFaultsTest):
    ROUNDS = 12

    def keep_saving(self, item, stop):
        """Turns the switches over and over from the tray: every turn saves a file."""
        try:
            while not stop.is_set():
                item.click(random.choice(("Stop reminders", "Start at sign-in")))
        except (GLib.Error, LookupError):
            pass  # the program is gone

    def test_every_start_after_a_kill_reads_whole_files_and_leaves_no_temporary_behind(self):
        seed = os.environ.get("HM_E2E_SEED") or str(random.randrange(1 << 30))
        print(f"[e2e] kill moments from HM_E2E_SEED={seed}", file=sys.stderr)
        rng = random.Random(seed)
        app_dir, autostart_dir = self.session.app_config_dir, self.session.autostart_file.parent
        left_behind = 0
        for round_no in range(self.ROUNDS):
            prog, item = self.start(name=f"round-{round_no}")
            if self.prefs_file.exists():
                # The switch shows the file's value: it was read, not taken for the defaults.
                wanted = json.loads(self.prefs_file.read_text())["stopRemindersEnabled"]
                self.assertEqual(self.switched_on(item, "Stop reminders"), wanted, f"round {round_no}")
            self.assertEqual(self.switched_on(item, "Start at sign-in"),
                             self.session.autostart_file.exists(), f"round {round_no}")

            stop = threading.Event()
            saver = threading.Thread(target=self.keep_saving, args=(item, stop), daemon=True)
            saver.start()
            time.sleep(rng.uniform(0.1, 1.5))
            if round_no % 3 == 2:
                # A kill while the window's state is saved at exit.
                try:
                    item.click("Quit Harrowmint")
                except GLib.Error:
                    pass  # gone before its reply
                time.sleep(rng.uniform(0.0, 0.3))
            try:
                os.killpg(prog.pid, signal.SIGKILL)
            except ProcessLookupError:
                pass  # it had ended by itself
            prog.wait(10)
            stop.set()
            saver.join(10)
            self.assert_files_whole(f"after the kill of round {round_no}")
            left_behind += len(temporaries(app_dir)) + len(temporaries(autostart_dir))
        print(f"[e2e] {self.ROUNDS} kills left {left_behind} temporary files", file=sys.stderr)
        self.assertTrue(self.prefs_file.exists(), "no save happened before the kills")

        # A start clears what killed runs left, and only that.
        kept = {app_dir / f"desktop-prefs.json.tmp-{os.getpid()}-0-1",  # a writer that still runs
                app_dir / f"notes.json.tmp-{GONE_PID}-0-1"}  # not a file of ours
        for path in [*kept, app_dir / f"desktop-prefs.json.tmp-{GONE_PID}-3-4",
                     app_dir / f".window-state.json.tmp-{GONE_PID}-0-5",
                     autostart_dir / f"com.harrowmint.app.desktop.tmp-{GONE_PID}-0-6"]:
            path.parent.mkdir(parents=True, exist_ok=True)
            path.write_text('{"half": ')
        prog, item = self.start(name="after-the-kills")
        self.assertEqual(sorted(p.name for p in kept),
                         temporaries(app_dir) + temporaries(autostart_dir))
        self.quit_from_tray(prog, item)
        self.assert_files_whole("after a quit")
        self.assertTrue(self.state_file.exists())


if __name__ == "__main__":
    unittest.main()
