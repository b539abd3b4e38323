"""Self-test of the e2e harness against stand-in X clients, so it is trusted before the program runs."""
import json
import os
import sys
import threading
import time
import unittest
import urllib.error
import urllib.request
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))

from harness import config  # noqa: E402
from harness.case import ProgramTestCase  # noqa: E402
from harness.contract_binary import ContractBinaryCase  # noqa: E402
from harness.dbus_tray import WATCHER_NAME, FakeWatcher, LoopThread, call, connect, name_owner  # noqa: E402
from harness.fixture_server import PAGE_PATHS, FixtureServer, invoke_script  # noqa: E402
from harness.png import Image, parse_color, read_png  # noqa: E402
from harness.program import Desktop, Program  # noqa: E402
from harness.session import Session  # noqa: E402

from gi.repository import Gio, GLib  # noqa: E402

HERE = Path(__file__).resolve().parent


def fetch(url, data=None, headers=None, timeout=5.0):
    """(status, headers, body) of a request, HTTP errors included."""
    req = urllib.request.Request(url, data=data, headers=headers or {})
    try:
        with urllib.request.urlopen(req, timeout=timeout) as r:
            return r.status, r.headers, r.read().decode()
    except urllib.error.HTTPError as e:
        return e.code, e.headers, e.read().decode()


class SessionTest(unittest.TestCase):
    def test_desktop_comes_up_isolated_and_is_cleaned_away(self):
        with Session() as s:
            env = s.env
            for key in ("HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR"):
                self.assertTrue(env[key].startswith(str(s.tmp)), key)
                self.assertTrue(Path(env[key]).is_dir(), key)
            self.assertEqual(os.stat(s.runtime_dir).st_mode & 0o777, 0o700)
            # As on a user's desktop: no engine switch, whatever the outer environment holds.
            self.assertFalse([k for k in env if k.startswith("WEBKIT_") and k != "WEBKIT_DISABLE_SANDBOX_THIS_IS_DANGEROUS"])
            self.assertEqual("WEBKIT_DISABLE_SANDBOX_THIS_IS_DANGEROUS" in env, os.geteuid() == 0)
            self.assertEqual(s.app_config_dir, Path(env["XDG_CONFIG_HOME"]) / config.APP_ID)
            self.assertEqual(s.autostart_file.parent, Path(env["XDG_CONFIG_HOME"]) / "autostart")

            info = s.run(["xdpyinfo"]).stdout
            self.assertIn("dimensions:    1920x1080 pixels", info)
            self.assertIn("depth of root window:    24 planes", info)
            self.assertIn("window id", s.run(["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"]).stdout)

            conn = connect(env["DBUS_SESSION_BUS_ADDRESS"])
            self.assertEqual(name_owner(conn, "org.freedesktop.DBus"), "org.freedesktop.DBus")
            conn.close_sync(None)
            procs = [p for _, p in s._procs]
            tmp, display = s.tmp, s.display
        self.assertFalse(tmp.exists())
        self.assertTrue(all(p.poll() is not None for p in procs))
        self.assertFalse(Path(f"/tmp/.X11-unix/X{display[1:]}").exists())


class FixtureServerTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        # A free port here; the program's tests use the fixed one from config.
        cls.server = FixtureServer(port=0).start()
        cls.other = FixtureServer(config.OTHER_HOST, cls.server.port).start()

    @classmethod
    def tearDownClass(cls):
        cls.other.stop()
        cls.server.stop()

    def setUp(self):
        self.server.clear()

    def test_pages_are_served_and_requests_recorded(self):
        cases = [(p, 200) for p in PAGE_PATHS] + [("/capture?source=desktop&x=1", 200), ("/missing", 404)]
        for target, status in cases:
            with self.subTest(target=target):
                since = time.time()
                code, headers, body = fetch(self.server.url(target))
                self.assertEqual(code, status)
                path, _, query = target.partition("?")
                req = self.server.wait_for_request(path, timeout=2, since=since)
                self.assertEqual(req.query, query)
                if status == 200:
                    self.assertIn("window.__e2e = e2e", body)
                    self.assertIn("no-store", headers["Cache-Control"])

    def test_reports_are_recorded_and_awaitable(self):
        done = threading.Timer(0.2, fetch, (self.server.url("/report"),
                                            json.dumps({"kind": "late", "ok": True, "value": 7}).encode()))
        done.start()
        rep = self.server.wait_for_report("late", timeout=5)
        self.assertEqual((rep.ok, rep.value), (True, 7))
        code, _, _ = fetch(self.server.url("/report"), b"[1]")
        self.assertEqual(code, 400)
        # Pages of another origin may report here too.
        code, headers, _ = fetch(self.server.url("/report"), b'{"kind":"x","ok":false,"error":"e"}',
                                 {"Origin": self.other.origin})
        self.assertEqual(headers["Access-Control-Allow-Origin"], "*")
        self.assertEqual(self.server.wait_for_report(lambda r: r.error == "e", 2).origin, self.other.origin)
        with self.assertRaises(TimeoutError):
            self.server.wait_for_report("never", timeout=0.2)

    def test_page_content_can_be_set_per_test(self):
        self.server.set_page_script("/app", invoke_script("k", "page-alive", {"a": 1}))
        self.server.set_page("/desktop-auth", body="<p id=b>hi</p>", background="#123456")
        self.server.set_response("/latest.json", '{"v":1}', content_type="application/json", status=201)
        _, _, app = fetch(self.server.url("/app"))
        self.assertIn('await __e2e.invoke("k", "page-alive", {"a": 1});', app)
        _, _, auth = fetch(self.server.url("/desktop-auth"))
        self.assertIn("<p id=b>hi</p>", auth)
        self.assertIn("#123456", auth)
        code, headers, body = fetch(self.server.url("/latest.json"))
        self.assertEqual((code, headers["Content-Type"], body), (201, "application/json", '{"v":1}'))

    def test_other_origin_is_a_separate_server(self):
        fetch(self.other.url("/other-frame"))
        self.other.wait_for_request("/other-frame", timeout=2)
        self.assertEqual(self.server.requests("/other-frame"), [])
        self.assertNotEqual(self.other.origin, self.server.origin)

    def test_hang_holds_the_connection_until_released(self):
        with FixtureServer(port=0) as server:
            server.set_hang("/desktop-auth")
            for path in ("/hang", "/desktop-auth"):
                with self.assertRaises((TimeoutError, urllib.error.URLError)):
                    fetch(server.url(path), timeout=0.5)
                server.wait_for_request(path, timeout=1)
            server.release_hangs()
            with self.assertRaises(Exception) as caught:
                fetch(server.url("/hang"), timeout=5)
            self.assertNotIsInstance(caught.exception, TimeoutError)


class PngTest(unittest.TestCase):
    def test_write_read_roundtrip_and_colour_helpers(self):
        red, clear = (255, 0, 0, 255), (0, 0, 0, 0)
        img = Image(3, 2, bytes(red * 4 + clear * 2))
        path = Path(self.id() + ".png")
        try:
            img.save(path)
            back = read_png(path)
        finally:
            path.unlink(missing_ok=True)
        self.assertEqual((back.width, back.height, back.rgba), (3, 2, img.rgba))
        self.assertEqual(back.pixel(2, 1), clear)
        self.assertEqual(back.count(parse_color("#fe0101"), tolerance=1), 4)
        self.assertEqual(back.crop(0, 1, 5, 5).colors(), {red: 1, clear: 2})


class DesktopTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.session = Session().start()
        cls.desktop = Desktop(cls.session)

    @classmethod
    def tearDownClass(cls):
        cls.session.close()

    def test_screenshot_geometry_and_polite_close(self):
        s, d = self.session, self.desktop
        prog = Program(s, ["-bg", "#ff0000", "-geometry", "300x200+100+150", "-title", "e2e-red", "hello"],
                       binary="/usr/bin/xmessage", name="xmessage").start()
        wid = d.wait_for_window(name="^e2e-red$", cls="^Xmessage$")
        # Every criterion must hold: the name alone does not make a stranger's window ours.
        self.assertEqual(d.search(name="^e2e-red$", pid=os.getpid()), [])
        self.assertEqual(d.search(name="^e2e-red$", cls="^XTerm$"), [])
        g = d.geometry(wid)
        self.assertEqual((g.width, g.height, g.mapped), (300, 200, True))
        self.assertEqual(d.window_class(wid), ("xmessage", "Xmessage"))
        shot = d.screenshot("xmessage", window=wid)
        self.assertTrue((s.artifacts / "xmessage.png").exists())
        self.assertEqual((shot.width, shot.height), (300, 200))
        self.assertEqual(shot.rgb(3, 3), (255, 0, 0))
        self.assertGreater(shot.fraction((255, 0, 0)), 0.8)
        d.close(wid)
        self.assertEqual(prog.wait(5), 1)  # xmessage's status for a window closed by the user
        d.wait_for_no_window(name="^e2e-red$")

    def test_keys_reach_the_focused_client(self):
        prog = Program(self.session, ["-name", "e2e-keys", "-geometry", "200x200+50+50", "-event", "keyboard"],
                       binary="/usr/bin/xev", name="xev").start()
        wid = self.desktop.wait_for_window(name="^e2e-keys$")
        self.desktop.key("ctrl+shift+f", window=wid)
        self.desktop.type("hi")
        # state 0x5: Control and Shift held while F went down.
        prog.wait_for_output(r"KeyPress event.*\n.*\n\s+state 0x5, keycode \d+ \(keysym 0x46, F\)", 5, "stdout")
        prog.wait_for_output(r"keysym 0x68, h\)(.|\n)*keysym 0x69, i\)", 5, "stdout")
        self.assertEqual(self.desktop.active_window(), wid)
        prog.stop()

    def test_program_output_and_exit_status(self):
        cases = [("exit 0", 0), ("echo out; echo err >&2; exit 3", 3), ("kill -TERM $$", -15)]
        for script, status in cases:
            with self.subTest(script=script):
                prog = Program(self.session, ["-c", script], binary="/bin/sh", name="sh").start()
                self.assertEqual(prog.wait(5), status)
                if status == 3:
                    self.assertEqual((prog.stdout(), prog.stderr()), ("out\n", "err\n"))
        hung = Program(self.session, ["-c", "echo ready >&2; exec sleep 60"], binary="/bin/sh", name="sleeper").start()
        hung.wait_for_output("ready", 5)
        with self.assertRaises(TimeoutError):
            hung.wait(0.2)
        self.assertEqual(hung.stop(), -15)

    def test_a_failed_wait_shows_what_the_program_wrote_during_it(self):
        # A time-out message made when the wait began would miss everything written after it.
        prog = Program(self.session, ["-c", "sleep 0.3; echo late >&2; exec sleep 60"],
                       binary="/bin/sh", name="writer").start()
        with self.assertRaises(TimeoutError) as raised:
            prog.wait_for_output("never", 1.5)
        self.assertIn("late", str(raised.exception))
        prog.stop()

    def test_a_contract_binary_must_run_a_check(self):
        # (row, GoogleTest's closing line, passes): a filter that matches nothing runs nothing.
        rows = [("no check ran", "[  PASSED  ] 0 tests.", False),
                ("one check ran", "[  PASSED  ] 1 test.", True)]
        for row, line, passes in rows:
            with self.subTest(row):
                stand_in = self.session.tmp / "contract"
                stand_in.write_text(f"#!/bin/sh\necho '{line}'\n")
                stand_in.chmod(0o755)
                case = ContractBinaryCase()
                case.binary = str(stand_in)
                if passes:
                    case.run_checks(self.session)
                else:
                    with self.assertRaises(AssertionError):
                        case.run_checks(self.session)

    def test_fixture_page_runs_in_webkit_and_reports(self):
        try:
            import gi
            gi.require_version("WebKit2", "4.1")
        except (ImportError, ValueError) as e:
            self.skipTest(f"WebKitGTK typelib missing: {e}")
        with FixtureServer(port=0) as server:
            server.set_page("/app", background="#00aa55", script="\n".join([
                invoke_script("echo", "echo", {"n": 1}),
                invoke_script("refused", "capture-selection"),
                "await __e2e.listen('ev', 'ping');",
                "undefinedFunction();",
            ]))
            prog = Program(self.session, [HERE / "harness" / "mini_browser.py", server.url("/app?x=1"), "e2e-web"],
                           binary=sys.executable, name="mini-browser").start()
            loaded = server.wait_for_report("loaded", timeout=60)
            self.assertEqual(loaded.value, {"href": server.url("/app?x=1"), "path": "/app", "hasApi": True})
            self.assertEqual(server.wait_for_report("echo", 10).value, {"cmd": "echo", "args": {"n": 1}})
            refused = server.wait_for_report("refused", 10)
            self.assertEqual((refused.ok, refused.error), (False, "capture-selection not allowed"))
            self.assertTrue(server.wait_for_report("ev:listening", 10).ok)
            self.assertEqual(server.wait_for_report("ev", 10).value, {"name": "ping"})
            self.assertIn("undefinedFunction", server.wait_for_report("script-error", 10).error)
            prog.wait_for_output("load finished", 30, "stdout")

            wid = self.desktop.wait_for_window(name="^e2e-web$", pid=prog.pid)
            shot = self.desktop.screenshot("webkit", window=wid)
            self.assertGreater(shot.fraction(parse_color("#00aa55"), tolerance=2), 0.9)
            self.desktop.close(wid)
            self.assertEqual(prog.wait(15), 0)


class _FakeItem:
    """A StatusNotifierItem with a two-entry dbusmenu, standing in for the program's tray icon."""

    XML = """<node>
      <interface name="org.kde.StatusNotifierItem">
        <property name="Id" type="s" access="read"/><property name="Title" type="s" access="read"/>
        <property name="Status" type="s" access="read"/><property name="Menu" type="o" access="read"/>
        <property name="ToolTip" type="(sa(iiay)ss)" access="read"/>
        <method name="Activate"><arg type="i" direction="in"/><arg type="i" direction="in"/></method>
      </interface>
      <interface name="com.canonical.dbusmenu">
        <method name="GetLayout"><arg type="i" direction="in"/><arg type="i" direction="in"/>
          <arg type="as" direction="in"/><arg type="u" direction="out"/><arg type="(ia{sv}av)" direction="out"/></method>
        <method name="AboutToShow"><arg type="i" direction="in"/><arg type="b" direction="out"/></method>
        <method name="Event"><arg type="i" direction="in"/><arg type="s" direction="in"/>
          <arg type="v" direction="in"/><arg type="u" direction="in"/></method>
      </interface></node>"""

    def __init__(self, address):
        self.calls = []
        self.conn = connect(address)
        self.loop = LoopThread("fake-item")
        self.loop.start()
        node = Gio.DBusNodeInfo.new_for_xml(self.XML)
        self.loop.invoke(lambda: [
            self.conn.register_object("/StatusNotifierItem", node.interfaces[0], self._call, self._get, None),
            self.conn.register_object("/MenuBar", node.interfaces[1], self._call, None, None)])

    def _get(self, conn, sender, path, iface, prop):
        return {"Id": GLib.Variant("s", "fake-id"), "Title": GLib.Variant("s", "Fake"),
                "Status": GLib.Variant("s", "Active"), "Menu": GLib.Variant("o", "/MenuBar"),
                "ToolTip": GLib.Variant("(sa(iiay)ss)", ("", [], "Fake tip", "more"))}[prop]

    def _call(self, conn, sender, path, iface, method, params, invocation):
        self.calls.append((method, params.unpack()))
        if method == "GetLayout":
            item = lambda i, label: GLib.Variant("(ia{sv}av)", (i, {"label": GLib.Variant("s", label)}, []))  # noqa: E731
            sep = GLib.Variant("(ia{sv}av)", (2, {"type": GLib.Variant("s", "separator")}, []))
            invocation.return_value(GLib.Variant("(u(ia{sv}av))", (
                3, (0, {"children-display": GLib.Variant("s", "submenu")}, [item(1, "_Open"), sep, item(3, "_Quit")]))))
        elif method == "AboutToShow":
            invocation.return_value(GLib.Variant("(b)", (False,)))
        else:
            invocation.return_value(None)

    def close(self):
        self.conn.close_sync(None)
        self.loop.stop()


class TrayTest(unittest.TestCase):
    def test_watcher_registers_reads_and_clicks_an_item(self):
        with Session(wm=False) as s, FakeWatcher(s.bus_address) as watcher:
            self.assertEqual(name_owner(watcher.conn, "org.kde.StatusNotifierWatcher"), watcher.conn.get_unique_name())
            item = _FakeItem(s.bus_address)
            try:
                call(item.conn, "org.kde.StatusNotifierWatcher", "/StatusNotifierWatcher",
                     "org.kde.StatusNotifierWatcher", "RegisterStatusNotifierItem", ("/StatusNotifierItem",), "(s)")
                tray = watcher.wait_for_item(5)
                self.assertEqual(tray.bus_name, item.conn.get_unique_name())
                self.assertEqual((tray.id, tray.title, tray.menu_path), ("fake-id", "Fake", "/MenuBar"))
                self.assertEqual(tray.tooltip[2:], ("Fake tip", "more"))
                self.assertEqual([(n.id, n.label, n.type) for n in tray.menu_items()],
                                 [(1, "Open", "standard"), (2, "", "separator"), (3, "Quit", "standard")])
                tray.click("Quit")
                self.assertEqual(item.calls[-1][1][:3], (3, "clicked", 0))
                tray.activate(4, 5)
                self.assertEqual(item.calls[-1], ("Activate", (4, 5)))
            finally:
                item.close()
            self.assertEqual(watcher.wait_for_unregistered(5).object_path, "/StatusNotifierItem")


class ProgramTestCaseTest(ProgramTestCase):
    binary = "/usr/bin/xmessage"

    def test_pieces_are_up_before_launch(self):
        self.assertEqual(self.server.origin, config.WEB_ORIGIN)
        self.assertEqual(name_owner(self.watcher.conn, WATCHER_NAME), self.watcher.conn.get_unique_name())
        prog = self.launch("-title", "e2e-case", "case")
        # xmessage sets no _NET_WM_PID, so its window is found by name alone.
        self.desktop.wait_for_window(name="^e2e-case$")
        fetch(config.WEB_ORIGIN + "/desktop-auth")
        self.server.wait_for_request("/desktop-auth", timeout=2)


class SanitizerReportTest(unittest.TestCase):
    """A sanitizer report in the program's output fails the test that launched it, even when the
    test saw nothing wrong; the second run of a name does not hide the first run's report."""

    REPORTS = [
        ("address", "echo '==41==ERROR: AddressSanitizer: heap-use-after-free on address 0x6' >&2; kill -ABRT $$"),
        ("leak", "echo '==41==ERROR: LeakSanitizer: detected memory leaks' >&2; exit 23"),
        ("undefined", "echo 'src/a.cpp:3:9: runtime error: signed integer overflow' >&2; kill -ABRT $$"),
    ]

    def run_case(self, *scripts):
        class Case(ProgramTestCase):
            binary = "/bin/sh"
            wm = tray = web = False

            def runTest(self):
                for script in scripts:
                    self.launch("-c", script).wait(5)

        result = unittest.TestResult()
        Case().run(result)
        return result

    def test_report_fails_the_test(self):
        for name, script in self.REPORTS:
            with self.subTest(name):
                result = self.run_case(script, "echo clean >&2")
                self.assertEqual(len(result.failures) + len(result.errors), 1, result.errors)
                self.assertIn("wrote a sanitizer report", result.failures[0][1])

    def test_clean_run_passes(self):
        result = self.run_case("echo 'note: runtime error: none, a page said so' >&2; exit 0")
        self.assertTrue(result.wasSuccessful(), result.failures + result.errors)


if __name__ == "__main__":
    unittest.main()
