"""Loads one page in a bare WebKitGTK view and evaluates expressions in it.

Usage: page_probe.py URL < expressions. Each input line is a JavaScript expression; each output
line is the JSON of its value (awaited when it is a promise), or {"error": text}. The page is
loaded once; expressions run in order in its own script world, so they see its globals.
"""
import json
import sys

try:
    import gi
except ImportError:
    sys.path.append("/usr/lib/python3/dist-packages")
    import gi

gi.require_version("Gtk", "3.0")
gi.require_version("WebKit2", "4.1")
from gi.repository import GLib, Gtk, WebKit2  # noqa: E402


def main():
    url = sys.argv[1]
    expressions = [line.rstrip("\n") for line in sys.stdin if line.strip()]
    win = Gtk.Window(title="page-probe")
    view = WebKit2.WebView()
    win.add(view)
    win.set_default_size(320, 64)
    pending = list(expressions)

    def next_expression():
        if not pending:
            Gtk.main_quit()
            return
        source = f"return await ({pending.pop(0)});"
        view.call_async_javascript_function(source, -1, None, None, None, None, on_done, None)

    def on_done(_view, result, _data):
        try:
            value = view.call_async_javascript_function_finish(result)
            print(value.to_json(0) if not value.is_undefined() else "null", flush=True)
        except GLib.Error as e:
            print(json.dumps({"error": e.message}), flush=True)
        next_expression()

    def on_load(_view, event):
        if event == WebKit2.LoadEvent.FINISHED:
            next_expression()

    view.connect("load-changed", on_load)
    win.connect("destroy", Gtk.main_quit)
    view.load_uri(url)
    win.show_all()
    Gtk.main()


if __name__ == "__main__":
    main()
