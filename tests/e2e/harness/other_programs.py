"""Small programs that stand for the user's other applications in capture tests."""
import sys
from pathlib import Path

# Debian's interpreter: python3-gi is installed for it.
GI_PYTHON = "/usr/bin/python3" if Path("/usr/bin/python3").exists() else sys.executable

# The clipboard as other programs see it: `own TEXT` owns it with TEXT until killed; `read` prints
# its UTF8_STRING as JSON (null when there is none).
CLIPBOARD_TOOL = r"""
import json
import sys
import gi
gi.require_version("Gdk", "3.0")
gi.require_version("Gtk", "3.0")
from gi.repository import Gdk, GLib, Gtk
board = Gtk.Clipboard.get(Gdk.SELECTION_CLIPBOARD)
if sys.argv[1] == "own":
    board.set_text(sys.argv[2], -1)
    GLib.idle_add(lambda: print("ready", flush=True))
    Gtk.main()
else:
    data = board.wait_for_contents(Gdk.Atom.intern("UTF8_STRING", False))
    raw = data.get_data() if data is not None and data.get_length() >= 0 else None
    print(json.dumps(None if raw is None else raw.decode("utf-8", "replace")), flush=True)
"""

SOURCE_TITLE = "Capture source"
# A window of another program with its text selected; Ctrl+C copies it as any editor would.
# Arguments: the text, then the window's title (SOURCE_TITLE when left out).
SOURCE_APP = r"""
import sys
import gi
gi.require_version("Gtk", "3.0")
from gi.repository import GLib, Gtk
win = Gtk.Window(title=sys.argv[2] if len(sys.argv) > 2 else "Capture source")
entry = Gtk.Entry(text=sys.argv[1])
win.add(entry)
# Focus changes move the selection, so it is made whenever the window gains the focus.
win.connect("focus-in-event", lambda *a: entry.select_region(0, -1))
win.connect("destroy", Gtk.main_quit)
win.show_all()
GLib.idle_add(lambda: print("ready", flush=True))
Gtk.main()
"""
