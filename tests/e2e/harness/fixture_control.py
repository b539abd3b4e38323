"""Lets a contract binary drive a fixture peer over the bus it shares with it.

The peer exports one method, Call(s request) -> (s reply), on its own connection; request and
reply are JSON. Each call runs on a thread of its own, so a handler may call back into the
binary (which answers on its main loop while it waits) without holding up the peer's loop.
"""
import json
import threading

from gi.repository import Gio, GLib

PATH = "/org/harrowmint/E2E/Control"
IFACE = "org.harrowmint.E2E.Control"

_XML = f"""
<node>
  <interface name="{IFACE}">
    <method name="Call">
      <arg name="request" type="s" direction="in"/>
      <arg name="reply" type="s" direction="out"/>
    </method>
  </interface>
</node>
"""


def export_control(conn, handle):
    """Exports the control object on `conn`; `handle(request dict)` returns what to send back
    (anything JSON takes). Call it on the thread whose context dispatches `conn`'s objects.
    Returns the registration id."""
    info = Gio.DBusNodeInfo.new_for_xml(_XML).interfaces[0]

    def answer(invocation, request):
        try:
            reply = json.dumps(handle(json.loads(request)))
        except Exception as e:  # handed back to the binary, which fails its check with it
            invocation.return_dbus_error("org.harrowmint.E2E.Error.Failed", f"{type(e).__name__}: {e}")
            return
        invocation.return_value(GLib.Variant("(s)", (reply,)))

    def on_call(_conn, _sender, _path, _iface, _method, params, invocation):
        (request,) = params.unpack()
        threading.Thread(target=answer, args=(invocation, request), daemon=True).start()

    return conn.register_object(PATH, info, on_call, None, None)
