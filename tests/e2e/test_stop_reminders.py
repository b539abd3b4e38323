"""Stop reminders as desktop notifications, and what a click on one does."""
import json
import sys
import time
import unittest
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))

from harness.afternoon import Afternoon  # noqa: E402
from harness.case import ProgramTestCase  # noqa: E402
from harness.dbus_notifications import FakeNotificationService  # noqa: E402
from harness.wait import poll  # noqa: E402

PAGE = "/desktop-auth"
TASK = "Write the report"

# Waits for the test's go (the answer at /phase), then reports the stop time it is given.
PAGE_SCRIPT = """
await __e2e.listen('shutdown', 'open-shutdown');
const report = (kind, stopAt) =>
  __e2e.invoke(kind, 'set-presence', { id: 7, now: %(task)s, stopAt, status: 'in_progress' });
await report('presence-lead', %(lead)s);
for (;;) {
  const phase = await (await fetch('/phase', { cache: 'no-store' })).text();
  if (phase === 'stop') break;
  await new Promise((r) => setTimeout(r, 300));
}
await report('presence-stop', %(stop)s);
"""


def twelve_hour(hh_mm):
    hour, minute = (int(p) for p in hh_mm.split(":"))
    return f"{(hour + 11) % 12 + 1}:{minute:02d} {'am' if hour < 12 else 'pm'}"


class StopRemindersTest(ProgramTestCase):
    def setUp(self):
        super().setUp()
        afternoon = Afternoon()
        self.env, self.today, self.hh_mm = afternoon.env, afternoon.today, afternoon.hh_mm
        prefs = {"autostartAsked": True, "pillVisible": False, "pillX": None, "pillY": None,
                 "stopRemindersEnabled": True, "stopAlertsDay": None,
                 "stopAlertsFired30m": False, "stopAlertsFiredStop": False}
        self.session.app_config_dir.mkdir(parents=True, exist_ok=True)
        self.prefs_path = self.session.app_config_dir / "desktop-prefs.json"
        self.prefs_path.write_text(json.dumps(prefs, indent=2))
        self.server.set_response("/phase", "wait")

    def prefs(self):
        return json.loads(self.prefs_path.read_text())

    def page(self, lead, stop):
        self.server.set_page_script(PAGE, PAGE_SCRIPT % {
            "task": json.dumps(TASK), "lead": json.dumps(lead), "stop": json.dumps(stop)})

    def test_each_reminder_shows_once_and_a_click_on_the_stop_reminder_opens_the_shutdown(self):
        service = self.enterContext(FakeNotificationService(self.session.bus_address))
        lead, stop = self.hh_mm(20), self.hh_mm(-1)
        self.page(lead, stop)
        prog = self.launch(env=self.env)
        self.assertTrue(self.server.wait_for_report("presence-lead", 60).ok)

        [first] = service.wait_for(1, 45)
        self.assertEqual((first.summary, first.body), ("30 minutes to your stop", TASK))
        self.assertEqual(first.app_name, "Harrowmint")
        self.assertIn("default", first.actions[::2])
        # The program's icon as the image, which servers show without a file or an icon theme.
        width, height, stride, alpha, bits, channels, pixels = first.hints["image-data"]
        self.assertEqual((width, height, stride, alpha, bits, channels),
                         (128, 128, 128 * 4, True, 8, 4))
        self.assertEqual(len(pixels), 128 * 128 * 4)
        self.assertTrue(any(pixels[3::4]), "every pixel transparent")

        self.server.set_response("/phase", "stop")
        self.assertTrue(self.server.wait_for_report("presence-stop", 30).ok)
        second = service.wait_for(2, 45)[1]
        self.assertEqual((second.summary, second.body),
                         ("Time to stop", f"{twelve_hour(stop)}. Close the day when you're ready."))
        self.assertEqual(len(service.shown()), 2, service.shown())
        self.assertEqual({k: self.prefs()[k] for k in
                          ("stopAlertsDay", "stopAlertsFired30m", "stopAlertsFiredStop")},
                         {"stopAlertsDay": self.today, "stopAlertsFired30m": True,
                          "stopAlertsFiredStop": True})

        # Closed to the tray; the click brings it back in front, and the page opens the shutdown.
        wid = self.desktop.wait_for_window(name="^Harrowmint$", timeout=30)
        self.desktop.close(wid)
        self.desktop.wait_for_no_window(name="^Harrowmint$")
        clicked = time.time()
        service.activate(second)
        self.desktop.wait_for_window(name="^Harrowmint$", timeout=10)
        poll(lambda: self.desktop.active_window() == wid, 10, message="main did not take the focus")
        shutdown = self.server.wait_for_report("shutdown", 10, since=clicked)
        self.assertIsNone(shutdown.value)
        self.assertEqual(len(self.server.reports(lambda r: r.kind == "shutdown")), 1)
        self.assertTrue(prog.running(), prog.output_tail())

    def test_without_a_notification_service_the_reminder_is_recorded_and_the_program_runs_on(self):
        self.page(self.hh_mm(-1), self.hh_mm(-1))
        prog = self.launch(env=self.env)
        self.assertTrue(self.server.wait_for_report("presence-lead", 60).ok)
        poll(lambda: self.prefs().get("stopAlertsFiredStop"), 45,
             message="the stop reminder was never due")
        self.server.set_response("/phase", "stop")
        again = self.server.wait_for_report("presence-stop", 30)
        self.assertTrue(again.ok, again.error)
        self.assertTrue(prog.running(), prog.output_tail())


if __name__ == "__main__":
    unittest.main()
