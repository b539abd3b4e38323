"""Other programs that fail the shell: a tray host or notification service that comes late, leaves
the bus and comes back, and a clipboard owner that stalls or dies in the middle of its answer."""
import json
import subprocess
import sys
import time
import unittest
from pathlib import Path
from urllib.parse import parse_qs

sys.path.insert(0, str(Path(__file__).resolve().parent))

from harness.afternoon import Afternoon  # noqa: E402
from harness.case import ProgramTestCase  # noqa: E402
from harness.dbus_notifications import FakeNotificationService  # noqa: E402
from harness.dbus_tray import FakeWatcher  # noqa: E402
from harness.other_programs import CLIPBOARD_TOOL, GI_PYTHON, SOURCE_APP  # noqa: E402
from harness.wait import poll  # noqa: E402
from harness.x11_owners import SLOW_OWNER  # noqa: E402

MAIN_TITLE = "^Harrowmint$"


class TrayHostComesAndGoesTest(ProgramTestCase):
    tray = False  # the host starts only once the program runs

    def test_the_icon_and_its_menu_come_back_with_every_new_host(self):
        prog = self.launch()
        self.desktop.wait_for_window(name=MAIN_TITLE, pid=prog.pid, timeout=30)
        for row in ("a host that starts after the program", "a host that restarts"):
            with self.subTest(row):
                started = time.time()
                watcher = self.enterContext(FakeWatcher(self.session.bus_address))
                item = watcher.wait_for_item(15, since=started)
                # The menu answers and acts: a switch turns over.
                before = item.find_menu_item("Stop reminders").toggle_state
                item.click("Stop reminders")
                poll(lambda: item.find_menu_item("Stop reminders").toggle_state != before, 10,
                     message=lambda: f"the switch did not turn\n{prog.output_tail()}")
                watcher.stop()  # leaves the bus, as a crashed panel does
                self.assertTrue(prog.running(), prog.output_tail())


# Waits for each phase that /phase names before it reports the matching stop time.
REMINDER_PAGE = """
await __e2e.listen('shutdown', 'open-shutdown');
const phase = async (want) => {
  for (;;) {
    if ((await (await fetch('/phase', { cache: 'no-store' })).text()) === want) return;
    await new Promise((r) => setTimeout(r, 300));
  }
};
const report = (kind, stopAt) =>
  __e2e.invoke(kind, 'set-presence', { id: 7, now: 'Write the report', stopAt, status: 'in_progress' });
await __e2e.report('waiting', true);
await phase('lead');
await report('presence-lead', %(lead)s);
await phase('stop');
await report('presence-stop', %(stop)s);
"""


class NotificationServiceComesAndGoesTest(ProgramTestCase):
    def setUp(self):
        super().setUp()
        afternoon = Afternoon()
        self.env, self.hh_mm = afternoon.env, afternoon.hh_mm
        self.session.app_config_dir.mkdir(parents=True, exist_ok=True)
        (self.session.app_config_dir / "desktop-prefs.json").write_text(json.dumps({
            "autostartAsked": True, "pillVisible": False, "pillX": None, "pillY": None,
            "stopRemindersEnabled": True, "stopAlertsDay": None, "stopAlertsFired30m": False,
            "stopAlertsFiredStop": False}))
        self.server.set_response("/phase", "wait")

    def test_reminders_reach_a_service_that_came_late_and_one_that_came_back(self):
        self.server.set_page_script("/desktop-auth", REMINDER_PAGE % {
            "lead": json.dumps(self.hh_mm(20)), "stop": json.dumps(self.hh_mm(-1))})
        prog = self.launch(env=self.env)
        self.server.wait_for_report("waiting", 60)

        # No service on the bus until the program runs.
        first = self.enterContext(FakeNotificationService(self.session.bus_address))
        self.server.set_response("/phase", "lead")
        self.assertTrue(self.server.wait_for_report("presence-lead", 30).ok)
        [lead] = first.wait_for(1, 45)
        self.assertEqual(lead.summary, "30 minutes to your stop")

        # The service leaves the bus with its notification unanswered, and a new one takes its name.
        first.stop()
        time.sleep(1)
        self.assertTrue(prog.running(), prog.output_tail())
        second = self.enterContext(FakeNotificationService(self.session.bus_address))
        self.server.set_response("/phase", "stop")
        self.assertTrue(self.server.wait_for_report("presence-stop", 30).ok)
        [stop] = second.wait_for(1, 45)
        self.assertEqual(stop.summary, "Time to stop")

        # A click on the new service's notification still reaches the page. Nobody clicks within
        # milliseconds: an answer that beats the program's own record of the notification is
        # dropped by design.
        time.sleep(1)
        clicked = time.time()
        second.activate(stop)
        self.assertIsNone(self.server.wait_for_report("shutdown", 15, since=clicked).value)
        self.assertTrue(prog.running(), prog.output_tail())




# The whole grab with one owner that never finishes: 200 ms before it, one read bounded at 1 s,
# then 180 + 350 ms for a copy that never comes; the rest is the load of the capture page.
GRAB_BOUND_S = 6.0


class ClipboardOwnerFailsMidTransferTest(ProgramTestCase):
    def spawn_ready(self, argv, name):
        proc = self.session.spawn(argv, name=name, stdout=subprocess.PIPE)
        self.addCleanup(proc.kill)
        self.assertEqual(proc.stdout.readline().strip(), b"ready", self.session.log_text(name))
        return proc

    def clipboard_text(self):
        r = self.session.run([GI_PYTHON, "-c", CLIPBOARD_TOOL, "read"], timeout=30)
        return json.loads(r.stdout)

    def captures(self):
        return [r for r in self.server.requests("/capture") if "hadSelection" in parse_qs(r.query)]

    def capture(self, prog, front_wid, seen):
        """Ctrl+Shift+F with `front_wid` in front; (query, seconds from the press to the load)."""
        self.desktop.activate(front_wid)
        pressed = time.time()
        self.desktop.key("ctrl+shift+f")
        request = poll(lambda: self.captures()[seen:], 30,
                       message=lambda: self.no_capture_page(prog))[0]
        self.server.wait_for_report(lambda r: r.kind == "done" and r.ok, 20, since=request.time)
        return parse_qs(request.query, keep_blank_values=True), request.time - pressed

    def test_an_owner_that_stalls_or_dies_mid_transfer_costs_one_bounded_capture(self):
        # The capture page ends each capture, so every press grabs anew.
        self.server.set_page_script(
            "/capture", "if (location.search.includes('hadSelection')) "
            "await __e2e.invoke('done', 'capture-done', {saved: false});")
        # In front: another program with nothing selected, so no copy replaces the owner's text.
        self.spawn_ready([GI_PYTHON, "-c", SOURCE_APP, "", "Empty source"], "empty-source")
        prog = self.launch()
        item = self.watcher.wait_for_item(30)
        self.desktop.wait_for_window(name=MAIN_TITLE, pid=prog.pid, timeout=30)
        empty = self.desktop.wait_for_window(name="^Empty source$", timeout=10)

        seen = 0
        for row in ("trickle", "dies"):
            with self.subTest(row):
                owner = self.spawn_ready([GI_PYTHON, "-c", SLOW_OWNER, row], f"owner-{row}")
                query, took = self.capture(prog, empty, seen)
                seen += 1
                self.assertLess(took, GRAB_BOUND_S, f"the grab was held by the owner\n{prog.output_tail()}")
                self.assertEqual(query["hadSelection"], ["false"], query)
                # The program answers at once, and no text of ours stays on the clipboard: the
                # owner's text never fully arrived, so there is none to put back.
                self.assertIn("Stop reminders", [n.label for n in item.menu_items()])
                self.assertIsNone(self.clipboard_text())
                owner.kill()
                owner.wait(10)

        # Afterwards the clipboard works as before: copies are pasted and captures carry them.
        user = self.spawn_ready([GI_PYTHON, "-c", CLIPBOARD_TOOL, "own", "the user's own copy"],
                                "user-copy")
        self.assertEqual(self.clipboard_text(), "the user's own copy")
        self.spawn_ready([GI_PYTHON, "-c", SOURCE_APP, "picked words", "Full source"], "full-source")
        full = self.desktop.wait_for_window(name="^Full source$", timeout=10)
        query, _ = self.capture(prog, full, seen)
        if query["hadSelection"] == ["false"] and "key simulation unavailable" in prog.stderr():
            self.skipTest("no key simulation on this display")
        self.assertEqual(query.get("initialText"), ["picked words"], query)
        time.sleep(1)  # anything still on its way to the clipboard has arrived
        self.assertEqual(self.clipboard_text(), "the user's own copy")
        self.assertIsNone(user.poll())
        self.assertTrue(prog.running(), prog.output_tail())


if __name__ == "__main__":
    unittest.main()
