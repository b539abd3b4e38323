"""The GTK backend's tray icon and notifications against the suites the in-memory doubles pass.

hm_tray_notification_contract (HARROWMINT_E2E_TRAY_NOTIFICATION) holds the checks; they act as
the panel and the notification service's user through the harness's own peers, which this
starts on the private session bus.
"""
import sys
import unittest
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))

from harness.contract_binary import ContractBinaryCase  # noqa: E402
from harness.dbus_notifications import FakeNotificationService  # noqa: E402
from harness.dbus_tray import FakeWatcher  # noqa: E402
from harness.session import Session  # noqa: E402


class TrayNotificationContractTest(ContractBinaryCase):
    binary_env = "HARROWMINT_E2E_TRAY_NOTIFICATION"

    def test_tray_contract(self):
        with Session(wm=False) as s, FakeWatcher(s.bus_address) as panel:
            self.run_checks(s, "Gtk/TrayContract/*", env={"HM_TRAY_FIXTURE": panel.export_control()})

    def test_notification_contract(self):
        with Session(wm=False) as s, FakeNotificationService(s.bus_address) as service:
            self.run_checks(s, "Gtk/NotificationContract/*",
                            env={"HM_NOTIFY_FIXTURE": service.export_control()})


if __name__ == "__main__":
    unittest.main()
