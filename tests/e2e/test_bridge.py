"""The page bridge: which pages reach the command router, judged by the page's real origin."""
import json
import sys
import unittest
from pathlib import Path
from urllib.parse import urlsplit

sys.path.insert(0, str(Path(__file__).resolve().parent))

from harness import config  # noqa: E402
from harness.case import ProgramTestCase  # noqa: E402
from harness.fixture_server import FixtureServer, invoke_script  # noqa: E402
from harness.wait import poll  # noqa: E402

# Every one of these is admitted to the web origin's pages in "main".
WEB_ORIGIN_COMMANDS = ["page-alive", "set-presence", "capture-context", "capture-done"]

CAPTURE_TITLE = "^Quick capture — Harrowmint$"

# A frame's own attempt at the bridge's channel: an ipc request on its document, answered or not.
RAW_REQUEST = r"""
const answered = new Promise((resolve) => {
  document.addEventListener('harrowmint:ipc-response', () => resolve(true), { once: true });
  setTimeout(() => resolve(false), 3000);
});
document.dispatchEvent(new CustomEvent('harrowmint:ipc-request',
  { detail: JSON.stringify({ id: 1, command: 'page-alive', args: {} }) }));
await __e2e.report('raw', true, await answered);
"""

# A hostile page's own requests, past the page-side API: an id and arguments nested 100,000
# deep and a call of 2 MiB. It reports every answer it got, then calls as any page would.
HOSTILE_REQUESTS = r"""
const answers = [];
document.addEventListener('harrowmint:ipc-response', (e) => answers.push(e.detail));
const send = (text) =>
  document.dispatchEvent(new CustomEvent('harrowmint:ipc-request', { detail: text }));
const deep = (n) => '['.repeat(n) + ']'.repeat(n);
send('{"id":' + deep(100000) + ',"command":"page-alive","args":{}}');
send('{"id":"deep-args","command":"page-alive","args":{"a":' + deep(100000) + '}}');
send('{"id":"oversize","command":"page-alive","args":{"p":"' + 'x'.repeat(2 << 20) + '"}}');
for (let i = 0; i < 200 && answers.length < 3; i++) await new Promise((r) => setTimeout(r, 50));
await __e2e.report('hostile', true, answers.map((text) => {
  const a = JSON.parse(text);
  return { id: a.id, ok: a.ok, error: a.error, length: text.length };
}));
""" + invoke_script("alive", "page-alive")


class BridgeTest(ProgramTestCase):
    def other_origin(self):
        """The fixture pages on 127.0.0.2: same scheme and port, another host."""
        return self.enterContext(FixtureServer(config.OTHER_HOST, self.server.port))

    def test_page_of_another_origin_is_refused_everything(self):
        other = self.other_origin()
        self.server.set_response("/desktop-auth", "", status=302, headers={"Location": other.url("/app")})
        calls = [invoke_script(cmd, cmd) for cmd in WEB_ORIGIN_COMMANDS]
        other.set_page_script("/app", "\n".join(calls) + "\nawait __e2e.listen('listen', 'capture-saved');")
        self.launch()
        loaded = other.wait_for_report("loaded", 60)
        self.assertTrue(loaded.value["hasApi"], "the interface is installed in every page")
        for kind in WEB_ORIGIN_COMMANDS + ["listen:listening"]:
            with self.subTest(command=kind):
                reply = other.wait_for_report(kind, 30)
                self.assertFalse(reply.ok, f"{kind} admitted for {reply.href}")
                self.assertIn("not allowed", reply.error)

    def test_subframes_have_no_bridge(self):
        other = self.other_origin()
        frames = "".join(f'<iframe src="{url}"></iframe>'
                         for url in ("/other-frame", other.url("/other-frame")))
        self.server.set_page("/desktop-auth", body=frames, script=invoke_script("alive", "page-alive"))
        for server in (self.server, other):
            server.set_page_script("/other-frame", RAW_REQUEST)
        self.launch()
        self.assertTrue(self.server.wait_for_report("alive", 60).ok, "the top page itself is admitted")
        for server, name in ((self.server, "same origin"), (other, "other origin")):
            with self.subTest(frame=name):
                framed = lambda r: r.data.get("top") is False  # noqa: E731
                loaded = server.wait_for_report(lambda r: framed(r) and r.kind == "loaded", 30)
                self.assertFalse(loaded.value["hasApi"], json.dumps(loaded.data))
                raw = server.wait_for_report(lambda r: framed(r) and r.kind == "raw", 30)
                self.assertFalse(raw.value, "a subframe's request was answered")

    def test_hostile_calls_are_refused_and_the_program_keeps_answering(self):
        self.server.set_page_script("/desktop-auth", HOSTILE_REQUESTS)
        prog = self.launch()
        try:
            answers = self.server.wait_for_report("hostile", 60).value
        except TimeoutError:
            self.fail(f"no answers (program running: {prog.running()}):\n{prog.output_tail()}")
        # Each got one short refusal, and only an acceptable id came back.
        self.assertCountEqual([a["id"] for a in answers], [None, "deep-args", "oversize"])
        for answer in answers:
            with self.subTest(id=answer["id"]):
                self.assertFalse(answer["ok"])
                self.assertLess(answer["length"], 200, "the answer repeats the call")
        oversize = next(a for a in answers if a["id"] == "oversize")
        self.assertIn("too large", oversize["error"])
        alive = self.server.wait_for_report("alive", 30)
        self.assertTrue(alive.ok, alive.error)
        self.assertTrue(prog.running(), prog.output_tail())

    def test_events_reach_the_listening_page(self):
        # Saving a capture while no capture window exists still broadcasts to the main window.
        self.server.set_page_script("/desktop-auth", "\n".join([
            "await __e2e.listen('saved', 'capture-saved');",
            invoke_script("done", "capture-done", {"saved": True, "detail": "note-1"}),
            "try { await __e2e.api().event.emit('capture-saved', 'forged');"
            " await __e2e.report('emit', true, null); } catch (e) { await __e2e.report('emit', false, e); }",
        ]))
        self.launch()
        self.assertTrue(self.server.wait_for_report("saved:listening", 60).ok)
        self.assertTrue(self.server.wait_for_report("done", 30).ok)
        self.assertEqual(self.server.wait_for_report("saved", 30).value, "note-1")
        emit = self.server.wait_for_report("emit", 30)
        self.assertFalse(emit.ok, "the web origin may not emit events")
        self.assertEqual([r.value for r in self.server.reports("saved")], ["note-1"])

    def test_events_reach_the_pages_of_both_windows(self):
        listen = "await __e2e.listen('saved', 'capture-saved');"
        self.server.set_page_script("/desktop-auth", listen)
        # The capture window loads its base address first; only the page with a capture acts.
        self.server.set_page_script("/capture", "\n".join([
            "if (!new URLSearchParams(location.search).has('hadSelection')) return;",
            listen,
            invoke_script("done", "capture-done", {"saved": True, "detail": "note-2"}),
        ]))
        self.launch()
        self.watcher.wait_for_item(30)
        main = self.desktop.wait_for_window(name="^Harrowmint$", timeout=30)
        self.assertTrue(self.server.wait_for_report("saved:listening", 30).ok)
        self.desktop.key("ctrl+shift+f")

        done = self.server.wait_for_report("done", 30)
        self.assertTrue(done.ok, done.error)
        for path in ("/desktop-auth", "/capture"):
            with self.subTest(page=path):
                saved = self.server.wait_for_report(
                    lambda r, p=path: r.kind == "saved" and urlsplit(r.href).path == p, 30)
                self.assertEqual(saved.value, "note-2")
        # capture-done also put the capture window away and brought the main window forward.
        self.desktop.wait_for_no_window(name=CAPTURE_TITLE, timeout=15)
        poll(lambda: self.desktop.active_window() == main, 15, message="the main window has no focus")


if __name__ == "__main__":
    unittest.main()
