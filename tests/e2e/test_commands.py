"""The program's commands as the web application calls them from the main and capture windows."""
import json
import sys
import unittest
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))

from harness.case import ProgramTestCase  # noqa: E402
from harness.fixture_server import invoke_script  # noqa: E402

EMPTY_CAPTURE_CONTEXT = {"appVersion": "0.1.13", "duplicate": False, "hadSelection": False,
                         "initialText": None, "platform": "linux", "source": "desktop-hotkey",
                         "sourceApp": "", "sourceTitle": "", "truncated": False}

REFUSED = "refused"

# (row, command, args, expected reply value or REFUSED), called in this order by one page.
WEB_APP_IN_MAIN = [
    ("page-alive", "page-alive", {}, None),
    ("set-presence", "set-presence",
     {"id": 7, "now": "Write the report", "stopAt": "17:30", "status": "in_progress"}, None),
    ("capture-context", "capture-context", {}, EMPTY_CAPTURE_CONTEXT),
    ("capture-done", "capture-done", {"saved": False, "detail": "unused"}, None),
    ("get-presence", "get-presence", {}, REFUSED),
    ("pill-done", "pill-done", {}, REFUSED),
    ("capture-selection", "capture-selection", {}, REFUSED),
    ("event-unlisten", "plugin:event|unlisten", {"event": "capture-saved"}, REFUSED),
    ("window-hide", "plugin:window|hide", {}, REFUSED),
    ("updater-check", "plugin:updater|check", {}, REFUSED),
    ("notification", "plugin:notification|notify", {"title": "t", "body": "b"}, REFUSED),
    ("process-exit", "plugin:process|exit", {"code": 3}, REFUSED),
]

# The capture window's page: the capture commands, but not the current task.
WEB_APP_IN_CAPTURE = [
    ("page-alive", "page-alive", {}, None),
    ("set-presence", "set-presence", {"id": 7, "now": "Write the report"}, REFUSED),
    ("get-presence", "get-presence", {}, REFUSED),
    ("capture-selection", "capture-selection", {}, REFUSED),
]


class WebAppCommandsTest(ProgramTestCase):
    def assert_replies(self, table, predicate=lambda r: True):
        for row, cmd, _, expected in table:
            with self.subTest(row):
                reply = self.server.wait_for_report(lambda r: r.kind == row and predicate(r), 60)
                if expected == REFUSED:
                    self.assertFalse(reply.ok, f"{cmd} admitted: {reply.value!r}")
                    self.assertIn(cmd, reply.error)
                    self.assertIn("not allowed", reply.error)
                else:
                    self.assertTrue(reply.ok, f"{cmd} failed: {reply.error}")
                    self.assertEqual(reply.value, expected)

    def test_web_app_in_main_window_calls_only_its_commands(self):
        script = [invoke_script(row, cmd, args) for row, cmd, args, _ in WEB_APP_IN_MAIN]
        self.server.set_page_script("/desktop-auth", "\n".join(script))
        prog = self.launch()
        self.assert_replies(WEB_APP_IN_MAIN)
        context = self.server.wait_for_report("capture-context").value
        self.assertEqual(list(context), sorted(EMPTY_CAPTURE_CONTEXT), "keys out of byte order")
        # The refused calls did nothing: the program runs and its window stays shown.
        self.assertTrue(prog.running(), prog.output_tail())
        self.desktop.wait_for_window(name="^Harrowmint$")

    def test_web_app_in_capture_window_calls_only_its_commands(self):
        script = [invoke_script(row, cmd, args) for row, cmd, args, _ in WEB_APP_IN_CAPTURE]
        # Its base address first, then the one with the capture: only the latter calls.
        self.server.set_page_script("/capture", "\n".join(
            ["if (!new URLSearchParams(location.search).has('hadSelection')) return;"] + script +
            [invoke_script("capture-context", "capture-context")]))
        self.launch()
        self.watcher.wait_for_item(30)
        self.desktop.wait_for_window(name="^Harrowmint$", timeout=30)
        self.desktop.key("ctrl+shift+f")
        self.assert_replies(WEB_APP_IN_CAPTURE)
        context = self.server.wait_for_report("capture-context", 60)
        self.assertTrue(context.ok, context.error)
        self.assertEqual(list(context.value), sorted(EMPTY_CAPTURE_CONTEXT))

    def test_wrongly_typed_argument_is_rejected_before_the_body(self):
        self.server.set_page_script("/desktop-auth", "\n".join([
            invoke_script("text-id", "set-presence", {"id": "3"}),
            invoke_script("no-saved", "capture-done", {"detail": "x"}),
        ]))
        self.launch()
        for row, key in (("text-id", "id"), ("no-saved", "saved")):
            with self.subTest(row):
                reply = self.server.wait_for_report(row, 60)
                self.assertFalse(reply.ok)
                self.assertIn(key, reply.error)
                self.assertNotIn("not allowed", reply.error)

    def test_arguments_that_are_not_an_object_are_rejected_and_change_nothing(self):
        shapes = {"list": [], "text": "x", "number": 5, "true": True, "null": None}
        self.server.set_page_script("/desktop-auth", "\n".join(
            [invoke_script("report", "set-presence", {"id": 7, "now": "Write the report"})] +
            # Written out: invoke_script would send an empty object for a falsy value.
            [f"await __e2e.invoke({json.dumps(row)}, 'set-presence', {json.dumps(args)});"
             for row, args in shapes.items()]))
        prog = self.launch()
        item = self.watcher.wait_for_item(30)
        self.assertTrue(self.server.wait_for_report("report", 60).ok)
        for row in shapes:
            with self.subTest(row):
                reply = self.server.wait_for_report(row, 30)
                self.assertFalse(reply.ok, f"set-presence ran with {shapes[row]!r}")
                self.assertIn("invalid args", reply.error)
                self.assertIn("expected a JSON object", reply.error)
        # Each call was answered before the next was made: the task reported first is still
        # the tray's.
        self.assertEqual(item.title, "Write the report")
        self.assertTrue(prog.running(), prog.output_tail())


if __name__ == "__main__":
    unittest.main()
