"""Another X client trying to take a global key combination, as a rival program would."""
import subprocess
import sys

# argv: keysym name, modifier mask. Prints "held" once the server granted the grab; a grab that
# another client holds makes Xlib's default error handler end the process with status 1.
_GRAB = r"""
import ctypes, sys, time
x = ctypes.CDLL("libX11.so.6")
x.XOpenDisplay.restype = ctypes.c_void_p
x.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
x.XDefaultRootWindow.restype = ctypes.c_ulong
x.XStringToKeysym.restype = ctypes.c_ulong
x.XKeysymToKeycode.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
x.XGrabKey.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_uint, ctypes.c_ulong,
                       ctypes.c_int, ctypes.c_int, ctypes.c_int]
x.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
d = x.XOpenDisplay(None)
code = x.XKeysymToKeycode(d, x.XStringToKeysym(sys.argv[1].encode()))
x.XGrabKey(d, code, int(sys.argv[2]), x.XDefaultRootWindow(d), 0, 1, 1)
x.XSync(d, 0)
print("held", flush=True)
time.sleep(600)
"""

SHIFT, CONTROL = 1, 4


def try_grab(session, keysym="f", modifiers=CONTROL | SHIFT, name="key-grab"):
    """Grab keysym+modifiers on the session's root window from a new client.

    Returns the running process when the grab was granted (it holds it until killed with the
    session), or None when the server refused it because another client holds it.
    """
    proc = session.spawn([sys.executable, "-c", _GRAB, keysym, str(modifiers)], name=name,
                         stdout=subprocess.PIPE)
    if proc.stdout.readline().strip() == b"held":
        return proc
    proc.wait(10)
    return None
