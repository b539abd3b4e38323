"""Stand-in X clipboard owners that misbehave, shared by the clipboard tests."""

# An X client that owns the clipboard and answers slowly. `trickle`: UTF8_STRING comes in parts
# (INCR), one small part every 0.2 s without end. `dies`: the same, but the owner ends after its
# first part. `parts`: "p0 " to "p7 " in parts 0.08 s apart, then the end. `slow-refusal`: every
# format is refused after 0.9 s.
SLOW_OWNER = r"""
import ctypes, os, sys, time
from ctypes import c_int, c_long, c_ulong, c_void_p, c_char_p, byref
mode = sys.argv[1]
x = ctypes.CDLL("libX11.so.6")
x.XOpenDisplay.restype = c_void_p
x.XDefaultRootWindow.argtypes = [c_void_p]
x.XDefaultRootWindow.restype = c_ulong
x.XCreateSimpleWindow.argtypes = [c_void_p, c_ulong, c_int, c_int, ctypes.c_uint, ctypes.c_uint,
                                  ctypes.c_uint, c_ulong, c_ulong]
x.XCreateSimpleWindow.restype = c_ulong
x.XInternAtom.argtypes = [c_void_p, c_char_p, c_int]
x.XInternAtom.restype = c_ulong
x.XSetSelectionOwner.argtypes = [c_void_p, c_ulong, c_ulong, c_ulong]
x.XSelectInput.argtypes = [c_void_p, c_ulong, c_long]
x.XChangeProperty.argtypes = [c_void_p, c_ulong, c_ulong, c_ulong, c_int, c_int, c_void_p, c_int]
x.XSendEvent.argtypes = [c_void_p, c_ulong, c_int, c_long, c_void_p]
x.XNextEvent.argtypes = [c_void_p, c_void_p]
x.XSync.argtypes = [c_void_p, c_int]
x.XFlush.argtypes = [c_void_p]

class Head(ctypes.Structure):
    _fields_ = [("type", c_int), ("serial", c_ulong), ("send_event", c_int), ("display", c_void_p)]

class Request(ctypes.Structure):  # XSelectionRequestEvent
    _fields_ = Head._fields_ + [(n, c_ulong) for n in
                                ("owner", "requestor", "selection", "target", "property", "time")]

class Notify(ctypes.Structure):  # XSelectionEvent
    _fields_ = Head._fields_ + [(n, c_ulong) for n in
                                ("requestor", "selection", "target", "property", "time")]

class Property(ctypes.Structure):  # XPropertyEvent
    _fields_ = Head._fields_ + [("window", c_ulong), ("atom", c_ulong), ("time", c_ulong),
                                ("state", c_int)]

class Event(ctypes.Union):
    _fields_ = [("type", c_int), ("request", Request), ("notify", Notify),
                ("property", Property), ("pad", c_long * 24)]

SELECTION_REQUEST, SELECTION_NOTIFY, PROPERTY_NOTIFY, PROPERTY_DELETE = 30, 31, 28, 1
d = x.XOpenDisplay(None)
w = x.XCreateSimpleWindow(d, x.XDefaultRootWindow(d), 0, 0, 1, 1, 0, 0, 0)
atom = lambda name: x.XInternAtom(d, name, 0)
clipboard, incr, utf8 = atom(b"CLIPBOARD"), atom(b"INCR"), atom(b"UTF8_STRING")
x.XSetSelectionOwner(d, clipboard, w, 0)
x.XSync(d, 0)
print("ready", flush=True)
transfer = None  # (requestor, property) of the parts being sent
parts_sent = 0
event = Event()
while True:
    x.XNextEvent(d, byref(event))
    if event.type == SELECTION_REQUEST:
        r = event.request
        answer = Event()
        answer.notify.type = SELECTION_NOTIFY
        answer.notify.requestor, answer.notify.selection = r.requestor, r.selection
        answer.notify.target, answer.notify.time, answer.notify.property = r.target, r.time, 0
        if mode == "slow-refusal":
            time.sleep(0.9)
        elif r.target == utf8:
            x.XSelectInput(d, r.requestor, 1 << 22)  # PropertyChangeMask
            size = c_long(1 << 20)
            x.XChangeProperty(d, r.requestor, r.property, incr, 32, 0, byref(size), 1)
            answer.notify.property = r.property
            transfer = (r.requestor, r.property)
        x.XSendEvent(d, r.requestor, 0, 0, byref(answer))
        x.XFlush(d)
    elif event.type == PROPERTY_NOTIFY and transfer and event.property.state == PROPERTY_DELETE \
            and (event.property.window, event.property.atom) == transfer:
        if mode == "dies" and parts_sent:
            os._exit(0)
        if mode == "parts":
            time.sleep(0.08)
            part = f"p{parts_sent} ".encode() if parts_sent < 8 else b""
            x.XChangeProperty(d, transfer[0], transfer[1], utf8, 8, 0, part, len(part))
            if not part:
                transfer, parts_sent = None, -1
        else:
            time.sleep(0.2)
            x.XChangeProperty(d, transfer[0], transfer[1], utf8, 8, 0, b"part ", 5)
        x.XFlush(d)
        parts_sent += 1
"""
