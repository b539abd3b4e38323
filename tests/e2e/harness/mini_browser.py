"""Stand-in for the program in harness self-tests: one WebKitGTK window with a fake page API.

Usage: mini_browser.py URL [TITLE]. "echo" resolves with {cmd, args}; every other command
is refused, as the real program refuses a command without a grant.
"""
import sys

try:
    import gi
except ImportError:
    sys.path.append("/usr/lib/python3/dist-packages")
    import gi

gi.require_version("Gtk", "3.0")
gi.require_version("WebKit2", "4.1")
from gi.repository import GLib, Gtk, WebKit2  # noqa: E402

FAKE_API = """
window.__HARROWMINT__ = {
  core: { invoke(cmd, args) {
    return cmd === 'echo' ? Promise.resolve({ cmd, args }) : Promise.reject(cmd + ' not allowed');
  } },
  event: {
    listen(name, handler) { setTimeout(() => handler({ name }), 0); return Promise.resolve(() => {}); },
    emit() { return Promise.resolve(); },
  },
  window: { startDragging() { return Promise.resolve(); } },
};
"""


def main():
    url = sys.argv[1]
    GLib.set_prgname("e2e-browser")
    win = Gtk.Window(title=sys.argv[2] if len(sys.argv) > 2 else "e2e-browser")
    manager = WebKit2.UserContentManager()
    manager.add_script(WebKit2.UserScript(FAKE_API, WebKit2.UserContentInjectedFrames.TOP_FRAME,
                                          WebKit2.UserScriptInjectionTime.START, None, None))
    # Drawn without compositing, as the program draws on the harness's software GL: a composited
    # frame may reach the X server after the load has finished, too late for a screenshot.
    settings = WebKit2.Settings(hardware_acceleration_policy=WebKit2.HardwareAccelerationPolicy.NEVER)
    view = WebKit2.WebView(user_content_manager=manager, settings=settings)

    def on_load(_view, event):
        if event == WebKit2.LoadEvent.FINISHED:
            print(f"load finished {view.get_uri()}", flush=True)

    view.connect("load-changed", on_load)
    win.set_default_size(640, 480)
    win.move(0, 0)
    win.add(view)
    win.connect("destroy", Gtk.main_quit)
    view.load_uri(url)
    win.show_all()
    Gtk.main()


if __name__ == "__main__":
    main()
