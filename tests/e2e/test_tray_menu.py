"""The tray's task lines, done and undo, and its switches, on the real program over D-Bus."""
import shlex
import sys
import time
import unittest
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))


from harness.case import ProgramTestCase  # noqa: E402
from harness.fixture_server import invoke_script  # noqa: E402
from harness.wait import poll  # noqa: E402

TITLE = "^Harrowmint$"
TASK = {"id": 7, "now": "Write report", "stopAt": "17:30", "status": "in_progress"}

PREFS_REMINDERS_ON = (
    "{\n"
    '  "autostartAsked": false,\n'
    '  "pillVisible": false,\n'
    '  "pillX": null,\n'
    '  "pillY": null,\n'
    '  "stopRemindersEnabled": true,\n'
    '  "stopAlertsDay": null,\n'
    '  "stopAlertsFired30m": false,\n'
    '  "stopAlertsFiredStop": false\n'
    "}"
)


class TrayMenuTest(ProgramTestCase):
    def start(self, *args, script="", name="harrowmint"):
        if script:
            self.server.set_page_script("/desktop-auth", script)
        prog = self.launch(*args, name=name)
        item = self.watcher.wait_for_item(30)
        return prog, item

    def labels(self, item):
        return [n.label for n in item.menu_items()]

    def checked(self, item, label):
        return item.find_menu_item(label).toggle_state == 1

    def start_with_task(self):
        script = "\n".join([
            "await __e2e.listen('done', 'presence-done');",
            "await __e2e.listen('undo', 'presence-undo');",
            invoke_script("set-presence", "set-presence", TASK),
        ])
        prog, item = self.start(script=script)
        reply = self.server.wait_for_report("set-presence", 60)
        self.assertTrue(reply.ok, reply.error)
        return prog, item

    def test_a_reported_task_shows_and_mark_done_reaches_the_page_with_undo_for_10_s(self):
        prog, item = self.start_with_task()
        props = poll(lambda: (p := item.properties())["Title"] and p, 10,
                     message="the title never showed the task")
        self.assertEqual(props["Title"], "Write report \u00b7 5:30 pm")
        self.assertEqual(props["ToolTip"][2], "Now: Write report \u00b7 stops 5:30 pm")
        self.assertEqual(self.labels(item)[:2], ["Now: Write report", "Mark done"])
        self.assertFalse(item.find_menu_item("Now: Write report").enabled)

        clicked = time.monotonic()
        item.click("Mark done")
        done = self.server.wait_for_report("done", 10)
        self.assertEqual(done.value, {"id": 7})
        poll(lambda: "Undo: Write report" in self.labels(item), 5, message="no undo line")
        poll(lambda: "Undo: Write report" not in self.labels(item), 20,
             message="the undo line outlived its 10 s")
        self.assertGreaterEqual(time.monotonic() - clicked, 9.5, "the undo line left early")
        self.assertEqual(self.labels(item)[:2], ["Now: Write report", "Mark done"],
                         "the task stays current until the page reports another")
        self.assertTrue(prog.running())

    def test_undo_within_the_window_reaches_the_page(self):
        _, item = self.start_with_task()
        poll(lambda: "Mark done" in self.labels(item), 10, message="no Mark done")
        item.click("Mark done")
        self.server.wait_for_report("done", 10)
        poll(lambda: "Undo: Write report" in self.labels(item), 5, message="no undo line")
        item.click("Undo: Write report")
        undo = self.server.wait_for_report("undo", 10)
        self.assertEqual(undo.value, {"id": 7, "status": "in_progress"})
        poll(lambda: "Undo: Write report" not in self.labels(item), 5,
             message="the undo line stayed after the undo")

    def test_switching_reminders_writes_the_preferences_file(self):
        _, item = self.start()
        prefs = self.session.app_config_dir / "desktop-prefs.json"
        self.assertFalse(prefs.exists())
        item.click("Stop reminders")
        poll(lambda: self.checked(item, "Stop reminders"), 10, message="the switch stayed off")
        self.assertEqual(prefs.read_bytes().decode("utf-8"), PREFS_REMINDERS_ON)
        item.click("Stop reminders")
        poll(lambda: not self.checked(item, "Stop reminders"), 10, message="the switch stayed on")
        self.assertEqual(prefs.read_bytes().decode("utf-8"),
                         PREFS_REMINDERS_ON.replace('"stopRemindersEnabled": true',
                                                    '"stopRemindersEnabled": false'))

    def test_start_at_sign_in_writes_an_entry_whose_command_starts_the_program_hidden(self):
        prog, item = self.start()
        entry = self.session.autostart_file
        self.assertFalse(self.checked(item, "Start at sign-in"))
        item.click("Start at sign-in")
        poll(lambda: self.checked(item, "Start at sign-in"), 10, message="the switch stayed off")
        lines = entry.read_text().splitlines()
        self.assertEqual(lines[0], "[Desktop Entry]")
        (exec_line,) = [line for line in lines if line.startswith("Exec=")]
        argv = shlex.split(exec_line[len("Exec="):])
        self.assertEqual(argv, [str(Path(self.binary_path).resolve()), "--autostart"])

        # Removed by hand: the next build of the menu shows it off.
        entry.unlink()
        item.click("Stop reminders")
        poll(lambda: not self.checked(item, "Start at sign-in"), 10,
             message="a removed entry still reads as on")
        item.click("Start at sign-in")
        poll(entry.exists, 10, message="no entry")

        # What the session would run at sign-in starts the program with its window hidden.
        self.quit_from_tray(prog, item)
        started = time.time()
        signed_in = self.session.spawn(argv, name="harrowmint-signed-in")
        item = self.watcher.wait_for_item(30)
        self.server.wait_for_request("/desktop-auth", 60, since=started)
        self.desktop.wait_for_window(name=TITLE, visible=False, timeout=30)
        self.assertEqual(self.desktop.search(name=TITLE), [], "the main window was shown")

        item.click("Start at sign-in")
        poll(lambda: not entry.exists(), 10, message="the entry stayed")
        poll(lambda: not self.checked(item, "Start at sign-in"), 10, message="the switch stayed on")

    def test_an_entry_that_would_not_start_the_program_reads_off_and_choosing_it_rewrites_it(self):
        entry = self.session.autostart_file
        binary = str(Path(self.binary_path).resolve())
        entry.parent.mkdir(parents=True, exist_ok=True)
        entry.write_text("[Desktop Entry]\nType=Application\nName=Harrowmint\n"
                         f'Exec="{binary}" --autostart\nX-GNOME-Autostart-enabled=false\n')
        prog, item = self.start()
        self.assertFalse(self.checked(item, "Start at sign-in"), "a switched-off entry reads as on")

        item.click("Start at sign-in")
        poll(lambda: self.checked(item, "Start at sign-in"), 10, message="the switch stayed off")
        keys = dict(line.split("=", 1) for line in entry.read_text().splitlines() if "=" in line)
        self.assertEqual(shlex.split(keys["Exec"]), [binary, "--autostart"])
        self.assertNotIn("X-GNOME-Autostart-enabled=false", entry.read_text())
        icon = Path(keys["Icon"])
        self.assertTrue(icon.is_absolute(), keys["Icon"])
        self.assertEqual(icon.read_bytes()[:8], b"\x89PNG\r\n\x1a\n", "the entry's icon is no PNG")

        # The program moved: the entry still names the old place, which starts nothing.
        entry.write_text(entry.read_text().replace(binary, "/opt/gone/harrowmint-desktop"))
        item.click("Stop reminders")  # any rebuild of the menu reads the entry again
        poll(lambda: not self.checked(item, "Start at sign-in"), 10,
             message="an entry for a path the program left reads as on")
        item.click("Start at sign-in")
        poll(lambda: self.checked(item, "Start at sign-in"), 10, message="the switch stayed off")
        self.assertIn(f'Exec="{binary}" "--autostart"', entry.read_text())
        self.assertTrue(prog.running(), prog.output_tail())


if __name__ == "__main__":
    unittest.main()
