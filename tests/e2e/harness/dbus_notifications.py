"""A stand-in desktop notification service (org.freedesktop.Notifications) on the private bus."""
import threading
import time
from dataclasses import dataclass, field

from gi.repository import Gio, GLib

from .dbus_tray import LoopThread, call, connect
from .fixture_control import export_control

SERVICE = "org.freedesktop.Notifications"
PATH = "/org/freedesktop/Notifications"

_XML = """
<node>
  <interface name="org.freedesktop.Notifications">
    <method name="Notify">
      <arg type="s" direction="in"/><arg type="u" direction="in"/><arg type="s" direction="in"/>
      <arg type="s" direction="in"/><arg type="s" direction="in"/><arg type="as" direction="in"/>
      <arg type="a{sv}" direction="in"/><arg type="i" direction="in"/>
      <arg type="u" direction="out"/>
    </method>
    <method name="CloseNotification"><arg type="u" direction="in"/></method>
    <method name="GetCapabilities"><arg type="as" direction="out"/></method>
    <method name="GetServerInformation">
      <arg type="s" direction="out"/><arg type="s" direction="out"/>
      <arg type="s" direction="out"/><arg type="s" direction="out"/>
    </method>
    <signal name="NotificationClosed"><arg type="u"/><arg type="u"/></signal>
    <signal name="ActionInvoked"><arg type="u"/><arg type="s"/></signal>
  </interface>
</node>
"""

DISMISSED = 2


@dataclass
class Notification:
    id: int
    app_name: str
    summary: str
    body: str
    actions: list
    sender: str
    time: float
    app_icon: str = ""
    hints: dict = field(default_factory=dict)


class FakeNotificationService:
    """Owns the notification service's name and records every Notify. Context manager."""

    def __init__(self, bus_address):
        self.bus_address = bus_address
        self.notifications = []
        self._cond = threading.Condition()
        self._loop = LoopThread("notifications")
        self._next_id = 1
        self.conn = None
        self._reg_id = self._control_id = None

    def __enter__(self):
        return self.start()

    def __exit__(self, *exc):
        self.stop()
        return False

    def start(self):
        self._loop.start()
        self.conn = connect(self.bus_address)
        info = Gio.DBusNodeInfo.new_for_xml(_XML).interfaces[0]
        self._reg_id = self._loop.invoke(
            lambda: self.conn.register_object(PATH, info, self._on_call, None, None))
        self.come_back()
        return self

    def come_back(self):
        """Owns the service's name (again); owning it already is fine."""
        (result,) = call(self.conn, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                         "org.freedesktop.DBus", "RequestName", (SERVICE, 4), "(su)")
        if result not in (1, 4):  # primary owner now, or already
            raise RuntimeError(f"could not own {SERVICE} (RequestName answered {result})")

    def leave(self):
        """The service goes away; its connection and records stay."""
        call(self.conn, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
             "ReleaseName", (SERVICE,), "(s)")

    def export_control(self):
        """Lets a contract binary see and act on what it showed (harness/fixture_control.py).
        Requests: {"do": "shown"} -> [{"title", "body"}]; {"do": "click_body" | "dismiss",
        "index": i} on the i-th one shown; {"do": "stop"}; {"do": "start"}."""
        self._control_id = self._loop.invoke(lambda: export_control(self.conn, self._control))
        return self.conn.get_unique_name()

    def _control(self, request):
        what = request["do"]
        if what == "shown":
            return [{"title": n.summary, "body": n.body} for n in self.shown()]
        if what in ("stop", "start"):
            self.leave() if what == "stop" else self.come_back()
            return None
        n = self.shown()[request["index"]]
        if what == "click_body":
            self.activate(n)
        elif what == "dismiss":
            self.dismiss(n)
        else:
            raise ValueError(f"no such request {what!r}")
        return None

    def stop(self):
        if self.conn is not None:
            def teardown():
                self.conn.unregister_object(self._reg_id)
                if self._control_id:
                    self.conn.unregister_object(self._control_id)
            self._loop.invoke(teardown)
            self.conn.close_sync(None)
            self.conn = None
        self._loop.stop()

    def _on_call(self, conn, sender, path, iface, method, params, invocation):
        if method == "Notify":
            app_name, _replaces, icon, summary, body, actions, hints, _timeout = params.unpack()
            with self._cond:
                n = Notification(self._next_id, app_name, summary, body, list(actions), sender,
                                 time.time(), icon, hints)
                self._next_id += 1
                self.notifications.append(n)
                self._cond.notify_all()
            invocation.return_value(GLib.Variant("(u)", (n.id,)))
        elif method == "CloseNotification":
            (nid,) = params.unpack()
            invocation.return_value(None)
            self._emit("NotificationClosed", "(uu)", (nid, 3))
        elif method == "GetCapabilities":
            invocation.return_value(GLib.Variant("(as)", (["actions", "body"],)))
        elif method == "GetServerInformation":
            invocation.return_value(GLib.Variant("(ssss)", ("e2e", "harrowmint", "1", "1.2")))
        else:
            invocation.return_dbus_error("org.freedesktop.DBus.Error.UnknownMethod", method)

    def _emit(self, signal, signature, args):
        self.conn.emit_signal(None, PATH, SERVICE, signal, GLib.Variant(signature, args))

    # ---- test side

    def wait_for(self, count, timeout=10.0):
        """The recorded notifications once there are at least `count`."""
        deadline = time.monotonic() + timeout
        with self._cond:
            while len(self.notifications) < count:
                left = deadline - time.monotonic()
                if left <= 0:
                    raise TimeoutError(f"{len(self.notifications)} notifications, not {count}, "
                                       f"within {timeout} s: {self.notifications}")
                self._cond.wait(left)
            return list(self.notifications)

    def shown(self):
        with self._cond:
            return list(self.notifications)

    def activate(self, notification, key="default"):
        """The user clicks it: ActionInvoked, then the service closes it."""
        self._loop.invoke(lambda: self._emit("ActionInvoked", "(us)", (notification.id, key)))
        self._loop.invoke(lambda: self._emit("NotificationClosed", "(uu)",
                                             (notification.id, DISMISSED)))

    def dismiss(self, notification):
        self._loop.invoke(lambda: self._emit("NotificationClosed", "(uu)",
                                             (notification.id, DISMISSED)))
