"""Tray checks over the private session bus: a stand-in StatusNotifierWatcher and an item reader."""
import os
import re
import threading
import time
from dataclasses import dataclass

import gi

gi.require_version("Gio", "2.0")
gi.require_version("GLib", "2.0")
from gi.repository import Gio, GLib  # noqa: E402

from . import config  # noqa: E402
from .fixture_control import export_control  # noqa: E402

WATCHER_NAME = "org.kde.StatusNotifierWatcher"
WATCHER_PATH = "/StatusNotifierWatcher"
ITEM_IFACE = "org.kde.StatusNotifierItem"
MENU_IFACE = "com.canonical.dbusmenu"
DEFAULT_ITEM_PATH = "/StatusNotifierItem"

_WATCHER_XML = """
<node>
  <interface name="org.kde.StatusNotifierWatcher">
    <method name="RegisterStatusNotifierItem"><arg name="service" type="s" direction="in"/></method>
    <method name="RegisterStatusNotifierHost"><arg name="service" type="s" direction="in"/></method>
    <property name="RegisteredStatusNotifierItems" type="as" access="read"/>
    <property name="IsStatusNotifierHostRegistered" type="b" access="read"/>
    <property name="ProtocolVersion" type="i" access="read"/>
    <signal name="StatusNotifierItemRegistered"><arg type="s"/></signal>
    <signal name="StatusNotifierItemUnregistered"><arg type="s"/></signal>
    <signal name="StatusNotifierHostRegistered"/>
    <signal name="StatusNotifierHostUnregistered"/>
  </interface>
</node>
"""


def connect(address):
    """A new message-bus connection to `address` (the session's private bus)."""
    flags = Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT | Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION
    return Gio.DBusConnection.new_for_address_sync(address, flags, None, None)


def call(conn, dest, path, iface, method, args=None, signature=None, timeout=5.0):
    """Blocking method call; returns the unpacked reply tuple."""
    params = GLib.Variant(signature, args) if signature else None
    # A sanitizer build answers more slowly: its deadlines scale like the harness's own.
    reply = conn.call_sync(dest, path, iface, method, params, None, Gio.DBusCallFlags.NONE,
                           int(timeout * config.TIMEOUT_SCALE * 1000), None)
    return reply.unpack() if reply is not None else ()


def name_owner(conn, name):
    """Unique name owning `name`, or None."""
    try:
        return call(conn, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                    "GetNameOwner", (name,), "(s)")[0]
    except GLib.Error:
        return None


class LoopThread:
    """A GLib main loop on its own context and thread; exported objects dispatch there."""

    def __init__(self, name):
        self.context = GLib.MainContext()
        self.loop = GLib.MainLoop(self.context)
        self._thread = threading.Thread(target=self._run, name=name, daemon=True)
        self._started = threading.Event()

    def _run(self):
        self.context.push_thread_default()
        self._started.set()
        self.loop.run()
        self.context.pop_thread_default()

    def start(self):
        self._thread.start()
        self._started.wait(5)

    def invoke(self, fn, timeout=5.0):
        """Run fn on the loop thread (where registrations must happen) and return its result."""
        done, box = threading.Event(), {}

        def task(*_):
            try:
                box["value"] = fn()
            except BaseException as e:  # handed back to the caller
                box["error"] = e
            done.set()
            return False

        src = GLib.idle_source_new()
        src.set_callback(task)
        src.attach(self.context)
        if not done.wait(timeout):
            raise TimeoutError("main loop thread did not answer")
        if "error" in box:
            raise box["error"]
        return box.get("value")

    def stop(self):
        if self._thread.is_alive():
            self.invoke(self.loop.quit)
            self._thread.join(5)


@dataclass
class Registration:
    service: str       # the argument as given
    sender: str        # unique name of the caller
    bus_name: str      # where the item lives
    object_path: str
    time: float
    unregistered: float = None


class FakeWatcher:
    """Owns org.kde.StatusNotifierWatcher on the bus and records item registrations.

    Start it before the program so the program finds a tray host. Context manager.
    """

    def __init__(self, bus_address):
        self.bus_address = bus_address
        self.registrations = []
        self.hosts = []
        self._cond = threading.Condition()
        self._loop = LoopThread("sni-watcher")
        self.conn = None
        self._reg_id = self._sub_id = self._control_id = None

    def __enter__(self):
        return self.start()

    def __exit__(self, *exc):
        self.stop()
        return False

    def start(self):
        self._loop.start()
        self.conn = connect(self.bus_address)
        info = Gio.DBusNodeInfo.new_for_xml(_WATCHER_XML).interfaces[0]

        def setup():
            self._reg_id = self.conn.register_object(WATCHER_PATH, info, self._on_call, self._on_get, None)
            self._sub_id = self.conn.signal_subscribe(
                "org.freedesktop.DBus", "org.freedesktop.DBus", "NameOwnerChanged", "/org/freedesktop/DBus",
                None, Gio.DBusSignalFlags.NONE, self._on_owner_changed)

        self._loop.invoke(setup)
        # Object first, then the names: a client that sees the name finds the object.
        self._own_names()
        return self

    def _names(self):
        return (WATCHER_NAME, f"org.kde.StatusNotifierHost-{os.getpid()}")

    def _own_names(self, already_ok=False):
        for name in self._names():
            (result,) = call(self.conn, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                             "RequestName", (name, 4), "(su)")  # 4: do not queue
            if result != 1 and not (already_ok and result == 4):  # 4: owned already
                raise RuntimeError(f"could not own {name} (RequestName answered {result})")

    def leave(self):
        """The panel goes away: the names are free and the items it knew are forgotten."""
        for name in self._names():
            call(self.conn, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                 "ReleaseName", (name,), "(s)")
        with self._cond:
            for r in self.registrations:
                if r.unregistered is None:
                    r.unregistered = time.time()
            self._cond.notify_all()

    def come_back(self):
        """The panel starts again under the same connection; items register anew. Running
        already is fine."""
        self._own_names(already_ok=True)

    def export_control(self):
        """Lets a contract binary read and click its tray item and stop and start the panel
        (harness/fixture_control.py). Requests: {"do": "live"} -> the live items' bus names;
        {"do": "shown", "service": s} -> the item as the panel shows it, or None;
        {"do": "click", "service": s, "index": i} -> clicks the i-th menu entry;
        {"do": "stop"}; {"do": "start"}."""
        self._control_id = self._loop.invoke(lambda: export_control(self.conn, self._control))
        return self.conn.get_unique_name()

    def _control(self, request):
        what = request["do"]
        if what == "live":
            return [r.bus_name for r in self.live_items()]
        if what in ("stop", "start"):
            self.leave() if what == "stop" else self.come_back()
            return None
        live = [r for r in self.live_items() if r.bus_name == request["service"]]
        if not live:
            return None
        item = TrayItem(self.conn, live[-1].bus_name, live[-1].object_path)
        if what == "click":
            item.click(item.menu_items()[request["index"]])
            return None
        if what == "shown":
            props = item.properties()
            return {
                "id": props["Id"], "title": props["Title"], "tooltip": props["ToolTip"][2],
                "item_is_menu": props["ItemIsMenu"],
                "icons": [[w, h, data.hex()] for w, h, data in item.icon_pixmaps()],
                "menu": [{"label": n.label, "type": n.type, "enabled": n.enabled,
                          "toggle_type": n.props.get("toggle-type", ""),
                          "toggle_state": n.toggle_state} for n in item.menu_items()],
            }
        raise ValueError(f"no such request {what!r}")

    def stop(self):
        if self.conn is not None:
            def teardown():
                if self._reg_id:
                    self.conn.unregister_object(self._reg_id)
                if self._sub_id:
                    self.conn.signal_unsubscribe(self._sub_id)
                if self._control_id:
                    self.conn.unregister_object(self._control_id)
            self._loop.invoke(teardown)
            self.conn.close_sync(None)
            self.conn = None
        self._loop.stop()

    # ---- bus side (loop thread)

    def _on_call(self, conn, sender, path, iface, method, params, invocation):
        (service,) = params.unpack()
        if method == "RegisterStatusNotifierItem":
            # Some items pass their object path, others their bus name.
            if service.startswith("/"):
                bus_name, obj = sender, service
            else:
                bus_name, obj = service, DEFAULT_ITEM_PATH
            reg = Registration(service, sender, bus_name, obj, time.time())
            with self._cond:
                self.registrations.append(reg)
                self._cond.notify_all()
            invocation.return_value(None)
            conn.emit_signal(None, WATCHER_PATH, WATCHER_NAME, "StatusNotifierItemRegistered",
                             GLib.Variant("(s)", (bus_name + obj,)))
        elif method == "RegisterStatusNotifierHost":
            with self._cond:
                self.hosts.append(service)
            invocation.return_value(None)
        else:
            invocation.return_dbus_error("org.freedesktop.DBus.Error.UnknownMethod", method)

    def _on_get(self, conn, sender, path, iface, prop):
        if prop == "RegisteredStatusNotifierItems":
            with self._cond:
                live = [r.bus_name + r.object_path for r in self.registrations if r.unregistered is None]
            return GLib.Variant("as", live)
        if prop == "IsStatusNotifierHostRegistered":
            return GLib.Variant("b", True)
        if prop == "ProtocolVersion":
            return GLib.Variant("i", 0)
        return None

    def _on_owner_changed(self, conn, sender, path, iface, signal, params):
        name, old, new = params.unpack()
        if new:
            return
        gone = []
        with self._cond:
            for r in self.registrations:
                if r.unregistered is None and name in (r.sender, r.bus_name):
                    r.unregistered = time.time()
                    gone.append(r)
            self._cond.notify_all()
        for r in gone:
            conn.emit_signal(None, WATCHER_PATH, WATCHER_NAME, "StatusNotifierItemUnregistered",
                             GLib.Variant("(s)", (r.bus_name + r.object_path,)))

    # ---- test side

    def _wait(self, match, timeout, what):
        deadline = time.monotonic() + timeout
        with self._cond:
            while True:
                for r in self.registrations:
                    if match(r):
                        return r
                left = deadline - time.monotonic()
                if left <= 0:
                    raise TimeoutError(f"no tray item {what} within {timeout} s")
                self._cond.wait(left)

    def wait_for_registration(self, timeout=15.0, since=0.0):
        """The first live registration made at or after `since` (time.time())."""
        return self._wait(lambda r: r.unregistered is None and r.time >= since, timeout, "registered")

    def wait_for_item(self, timeout=15.0, since=0.0):
        """A TrayItem reader for the first live registration made at or after `since`."""
        r = self.wait_for_registration(timeout, since)
        return TrayItem(self.conn, r.bus_name, r.object_path)

    def wait_for_unregistered(self, timeout=10.0):
        """The first registration whose owner left the bus."""
        return self._wait(lambda r: r.unregistered is not None, timeout, "unregistered")

    def live_items(self):
        with self._cond:
            return [r for r in self.registrations if r.unregistered is None]


def strip_mnemonic(label):
    """'_Quit' -> 'Quit'; '__' is a literal underscore."""
    return re.sub(r"_(.)", r"\1", label or "")


@dataclass
class MenuNode:
    id: int
    props: dict
    children: list

    @property
    def label(self):
        return strip_mnemonic(self.props.get("label", ""))

    @property
    def type(self):
        return self.props.get("type", "standard")

    @property
    def enabled(self):
        return self.props.get("enabled", True)

    @property
    def visible(self):
        return self.props.get("visible", True)

    @property
    def toggle_state(self):
        return self.props.get("toggle-state")

    def walk(self):
        for c in self.children:
            yield c
            yield from c.walk()


def _node(tup):
    ident, props, children = tup
    return MenuNode(ident, dict(props), [_node(c) for c in children])


class TrayItem:
    """Reads a StatusNotifierItem and its dbusmenu; sends activations and menu clicks."""

    def __init__(self, conn, bus_name, object_path=DEFAULT_ITEM_PATH):
        self.conn, self.bus_name, self.object_path = conn, bus_name, object_path

    def properties(self):
        """All org.kde.StatusNotifierItem properties, unpacked (e.g. 'Id', 'Title', 'ToolTip', 'Menu')."""
        (props,) = call(self.conn, self.bus_name, self.object_path, "org.freedesktop.DBus.Properties",
                        "GetAll", (ITEM_IFACE,), "(s)")
        return props

    def get(self, name):
        (value,) = call(self.conn, self.bus_name, self.object_path, "org.freedesktop.DBus.Properties",
                        "Get", (ITEM_IFACE, name), "(ss)")
        return value

    @property
    def id(self):
        return self.get("Id")

    @property
    def title(self):
        return self.get("Title")

    @property
    def status(self):
        return self.get("Status")

    @property
    def tooltip(self):
        """(icon name, icon pixmaps, title, description)."""
        return tuple(self.get("ToolTip"))

    @property
    def menu_path(self):
        return self.get("Menu")

    def icon_pixmaps(self):
        """[(width, height, ARGB32 bytes in network order)]."""
        return [(w, h, bytes(data)) for w, h, data in self.get("IconPixmap")]

    def activate(self, x=0, y=0):
        call(self.conn, self.bus_name, self.object_path, ITEM_IFACE, "Activate", (x, y), "(ii)")

    def secondary_activate(self, x=0, y=0):
        call(self.conn, self.bus_name, self.object_path, ITEM_IFACE, "SecondaryActivate", (x, y), "(ii)")

    # ---- menu

    def menu(self):
        """The whole menu tree (root node, id 0)."""
        _revision, layout = call(self.conn, self.bus_name, self.menu_path, MENU_IFACE, "GetLayout",
                                 (0, -1, []), "(iias)")
        return _node(layout)

    def menu_items(self):
        """Every node below the root, depth first."""
        return list(self.menu().walk())

    def find_menu_item(self, label):
        """The node whose label (mnemonic removed) equals `label`."""
        for node in self.menu_items():
            if node.label == label:
                return node
        raise LookupError(f"no tray menu item {label!r}; have {[n.label for n in self.menu_items()]}")

    def menu_event(self, item_id, event, data=None):
        data = data if data is not None else GLib.Variant("i", 0)
        call(self.conn, self.bus_name, self.menu_path, MENU_IFACE, "Event",
             (item_id, event, data, int(time.time()) & 0xFFFFFFFF), "(isvu)")

    def click(self, item):
        """Click a menu item given as MenuNode, id or label, the way a tray host does."""
        if isinstance(item, str):
            item = self.find_menu_item(item)
        item_id = item.id if isinstance(item, MenuNode) else int(item)
        try:
            call(self.conn, self.bus_name, self.menu_path, MENU_IFACE, "AboutToShow", (0,), "(i)")
        except GLib.Error:
            pass  # optional for items
        self.menu_event(item_id, "clicked")
