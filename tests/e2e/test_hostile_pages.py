"""Hostile pages against the page bridge: malformed calls, oversize and deep values, floods, and
pages of another origin and subframes, while the program keeps answering and gives memory back."""
import json
import sys
import time
import unittest
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))

from harness import config  # noqa: E402
from harness.case import ProgramTestCase  # noqa: E402
from harness.fixture_server import FixtureServer, invoke_script  # noqa: E402
from harness.wait import poll  # noqa: E402

EMPTY_TITLE = ""
MALFORMED = "malformed page call"
BAD_ID = "id must be a number or a short string"
TOO_DEEP = "nests too deeply"
TOO_LARGE = "too large"
NOT_ALLOWED = "not allowed"
NOT_OBJECT = "expected a JSON object"

# The page's own channel to the bridge, past the page-side API. `raw.call(detail)` sends one
# request and resolves with every answer that came for it (normally exactly one); `raw.flood`
# sends many at once and counts the answers. The reports name the bridge's handler as the
# page's own world sees it. Their times are bounds, not waits: each ends once its answers are in,
# and they stretch with the harness's own deadlines.
RAW_CHANNEL = r"""
const raw = (() => {
  const bound = (ms) => ms * TIMEOUT_SCALE / 50;
  const answers = [];
  document.addEventListener('harrowmint:ipc-response', (e) => answers.push(e.detail));
  const send = (detail) =>
    document.dispatchEvent(new CustomEvent('harrowmint:ipc-request', { detail }));
  const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
  const parse = (text) => { try { return JSON.parse(text); } catch (_) { return { unparsed: String(text) }; } };
  return {
    answers,
    sleep,
    async call(detail) {
      const before = answers.length;
      send(detail);
      for (let i = 0; i < bound(5000) && answers.length === before; i++) await sleep(50);
      await sleep(100);  // a second answer would come right behind the first
      return answers.slice(before).map((text) => {
        const a = parse(text);
        // Cut, so one long answer cannot keep the report from going out.
        const error = typeof a.error === 'string' ? a.error.slice(0, 300) : a.error;
        return { id: a.id === undefined ? 'absent' : a.id, ok: a.ok, error, length: text.length };
      });
    },
    async flood(makeDetail, count, settleMs) {
      const before = answers.length;
      for (let i = 0; i < count; i++) send(makeDetail(i));
      for (let i = 0; i < bound(settleMs) && answers.length - before < count; i++) await sleep(50);
      const got = answers.slice(before).map(parse);
      return { answered: got.length, refused: got.filter((a) => a.ok === false).length };
    },
  };
})();
const bridgeHandlerVisible = () =>
  typeof (window.webkit && window.webkit.messageHandlers &&
          window.webkit.messageHandlers.harrowmintBridge) !== 'undefined';
""".replace("TIMEOUT_SCALE", str(config.TIMEOUT_SCALE))


def call(command, args=None, id_="r"):
    return json.dumps({"id": id_, "command": command, "args": {} if args is None else args})


def nested(levels):
    """JS expression: a call of page-alive whose args hold arrays `levels` deep."""
    return (f"'{{\"id\":\"deep\",\"command\":\"page-alive\",\"args\":{{\"a\":' + "
            f"'['.repeat({levels}) + ']'.repeat({levels}) + '}}}}'")


def text(s):
    return json.dumps(s)


# (row, JS expression for the request's detail, expected answer): every row gets exactly one
# answer; `id` is the id the answer carries (None when the call's id was refused or missing).
MALFORMED_CALLS = [
    ("not JSON", text("page-alive"), dict(ok=False, id=None, error=MALFORMED)),
    ("empty text", text(""), dict(ok=False, id=None, error=MALFORMED)),
    ("JSON null", text("null"), dict(ok=False, id=None, error=MALFORMED)),
    ("JSON array", text('[1,"page-alive",{}]'), dict(ok=False, id=None, error=MALFORMED)),
    ("JSON string", text('"page-alive"'), dict(ok=False, id=None, error=MALFORMED)),
    ("truncated object", text('{"id":"r","command":"page-al'), dict(ok=False, id=None, error=MALFORMED)),
    ("detail not a string", "({ id: 'r', command: 'page-alive', args: {} })",
     dict(ok=False, id=None, error=MALFORMED)),
    ("no id", text('{"command":"page-alive","args":{}}'), dict(ok=False, id=None, error=BAD_ID)),
    ("id an object", text('{"id":{"a":1},"command":"page-alive"}'), dict(ok=False, id=None, error=BAD_ID)),
    ("id null", text('{"id":null,"command":"page-alive"}'), dict(ok=False, id=None, error=BAD_ID)),
    ("id of 65 bytes", text(call("page-alive", id_="x" * 65)), dict(ok=False, id=None, error=BAD_ID)),
    ("id of 64 bytes", text(call("page-alive", id_="x" * 64)), dict(ok=True, id="x" * 64)),
    ("id of 1e300", text('{"id":1e300,"command":"page-alive"}'), dict(ok=True, id=1e300)),
    ("id beyond double", text('{"id":1e400,"command":"page-alive"}'), dict(ok=False, id=None, error=MALFORMED)),
    ("id negative fraction", text('{"id":-0.5,"command":"page-alive"}'), dict(ok=True, id=-0.5)),
    ("no command", text('{"id":"r","args":{}}'), dict(ok=False, id="r", error=MALFORMED)),
    ("command a number", text('{"id":"r","command":5}'), dict(ok=False, id="r", error=MALFORMED)),
    ("command empty", text(call("")), dict(ok=False, id="r", error=MALFORMED)),
    ("unknown command", text(call("no-such-command")), dict(ok=False, id="r", error=NOT_ALLOWED)),
    ("command with a trailing NUL", text(call("page-alive\u0000")), dict(ok=False, id="r", error=NOT_ALLOWED)),
    ("lone surrogate in args", text(call("page-alive")[:-2] + '"a":"\\ud800"}}'),
     dict(ok=False, id=None, error=MALFORMED)),
    ("args an array", text(call("page-alive", [])), dict(ok=False, id="r", error=NOT_OBJECT)),
    ("args null", text(call("capture-context", None).replace("{}", "null")),
     dict(ok=False, id="r", error=NOT_OBJECT)),
    ("args wrongly typed", text(call("capture-done", {"saved": "true"})),
     dict(ok=False, id="r", error="saved")),
    ("not granted: capture-selection", text(call("capture-selection")), dict(ok=False, id="r", error=NOT_ALLOWED)),
    ("not granted: emit", text(call("plugin:event|emit", {"event": "capture-saved"})),
     dict(ok=False, id="r", error=NOT_ALLOWED)),
    ("not granted: process exit", text(call("plugin:process|exit", {"code": 3})),
     dict(ok=False, id="r", error=NOT_ALLOWED)),
    ("not granted: plugin key without a bar", text(call("plugin:window")), dict(ok=False, id="r", error=NOT_ALLOWED)),
    ("args at the nesting limit", nested(30), dict(ok=True, id="deep")),
    ("args a level beyond it", nested(31), dict(ok=False, id="deep", error=TOO_DEEP)),
    ("command of 900 KiB", "'{\"id\":\"r\",\"command\":\"' + 'x'.repeat(900 * 1024) + '\"}'",
     dict(ok=False, id="r", error="command name is too long")),
    ("args of 900 KiB", "'{\"id\":\"big\",\"command\":\"capture-done\",\"args\":{\"saved\":false,"
     "\"detail\":\"' + 'x'.repeat(900 * 1024) + '\"}}'", dict(ok=True, id="big")),
    ("call of 1.5 MiB", "'{\"id\":\"huge\",\"command\":\"page-alive\",\"args\":{\"p\":\"' + "
     "'x'.repeat(1536 * 1024) + '\"}}'", dict(ok=False, id="huge", error=TOO_LARGE)),
]

MALFORMED_SCRIPT = RAW_CHANNEL + "const rows = [\n" + ",\n".join(
    f"  [{json.dumps(row)}, () => ({detail})]" for row, detail, _ in MALFORMED_CALLS) + r"""
];
const results = {};
for (const [row, detail] of rows) results[row] = await raw.call(detail());
await __e2e.report('malformed', true, { results, handlerVisible: bridgeHandlerVisible() });
""" + invoke_script("after", "capture-context")

# One round of calls, each kind `count` times, interleaved and posted as fast as the page can:
# the web origin's own commands, a task that changes on every call (a tray rebuild each), the
# capture window's close (a window operation), event listen with a new name each time and the
# unlisten it may not call, and malformed text past the API. Reports the outcome of each kind.
FLOOD_ROUND = r"""
async function floodRound(count) {
  const api = __e2e.api();
  const kinds = {
    'page-alive': () => api.core.invoke('page-alive', {}),
    'capture-context': () => api.core.invoke('capture-context', {}),
    'set-presence': (i) => api.core.invoke('set-presence',
        { id: i % 2, now: 'Flood task ' + (i % 2), stopAt: '17:30', status: 'in_progress' }),
    'capture-done': () => api.core.invoke('capture-done', { saved: false }),
    'listen': (i) => api.core.invoke('plugin:event|listen', { event: 'flood-' + i + pad }),
    'unlisten': (i) => api.core.invoke('plugin:event|unlisten', { event: 'flood-' + i }),
  };
  const pad = '_'.repeat(100);
  const names = Object.keys(kinds);
  const pending = Object.fromEntries(names.map((k) => [k, []]));
  const started = performance.now();
  for (let i = 0; i < count; i++) {
    for (const k of names) pending[k].push(kinds[k](i));
    if (i % 1000 === 999) await raw.sleep(0);
  }
  const outcome = {};
  for (const k of names) {
    const settled = await Promise.allSettled(pending[k]);
    const errors = [...new Set(settled.filter((s) => s.status === 'rejected').map((s) => String(s.reason)))];
    const ok = settled.filter((s) => s.status === 'fulfilled').length;
    outcome[k] = { ok, failed: settled.length - ok, errors };
  }
  // Text that is not a call at all, after the calls have settled so the answers are its own.
  outcome.malformed = await raw.flood(() => '{"id":', count, 60000);
  // Tasks near the size bound, each read, cleaned and cut for the tray.
  const big = 'x'.repeat(900 * 1024);
  const bigCalls = [];
  for (let i = 0; i < Math.ceil(count / 25); i++) {
    bigCalls.push(api.core.invoke('set-presence', { id: i, now: 'Big task ' + i + ' ' + big }));
  }
  const bigSettled = await Promise.allSettled(bigCalls);
  outcome.big = { ok: bigSettled.filter((s) => s.status === 'fulfilled').length, failed: 0, errors: [] };
  outcome.big.failed = bigSettled.length - outcome.big.ok;
  outcome.ms = performance.now() - started;
  return outcome;
}
"""

# Waits for the test's go (GET /go answering 200) before each round, so the test can measure
# memory between rounds.
FLOOD_SCRIPT = RAW_CHANNEL + FLOOD_ROUND + r"""
const go = async (n) => {
  for (;;) {
    const r = await fetch('/go-' + n).catch(() => null);
    if (r && r.ok) return Number(await r.text());
    await raw.sleep(100);
  }
};
for (let round = 0; ; round++) {
  const count = await go(round);
  if (!count) break;
  await __e2e.report('flooding', true, round);
  await __e2e.report('round', true, { round, outcome: await floodRound(count) });
}
""" + invoke_script("after", "capture-context")

# Pages that must get nothing from the bridge: each looks for the bridge's handler and the API,
# floods the channel on its own document, calls through the API where it has one, and reports
# what answered.
NOTHING_FOR_ME = RAW_CHANNEL + r"""
const own = await raw.flood((i) => JSON.stringify({ id: i, command: 'page-alive', args: {} }), 5000, 3000);
const junk = await raw.flood(() => '{"id":', 5000, 3000);
const api = window.__HARROWMINT__;
const calls = [];
if (api) {
  for (let i = 0; i < 5000; i++) {
    calls.push(api.core.invoke('set-presence', { id: 666, now: 'Forged task' }));
    calls.push(api.core.invoke('plugin:event|listen', { event: 'capture-saved' }));
  }
}
const settled = await Promise.allSettled(calls);
await __e2e.report('nothing', true, {
  handlerVisible: bridgeHandlerVisible(), hasApi: !!api, own, junk,
  admitted: settled.filter((s) => s.status === 'fulfilled').length,
  errors: [...new Set(settled.filter((s) => s.status === 'rejected').map((s) => String(s.reason)))],
});
"""


def pss_kib(pid):
    """Proportional set size of one process, from smaps_rollup."""
    for line in Path(f"/proc/{pid}/smaps_rollup").read_text().splitlines():
        if line.startswith("Pss:"):
            return int(line.split()[1])
    raise AssertionError(f"no Pss line for {pid}")


class HostilePagesTest(ProgramTestCase):
    def other_origin(self):
        return self.enterContext(FixtureServer(config.OTHER_HOST, self.server.port))

    def tray_answers_within(self, item, bound_s):
        """The tray menu's time to answer over D-Bus; fails past `bound_s`."""
        started = time.monotonic()
        item.menu()
        took = time.monotonic() - started
        self.assertLess(took, bound_s * config.TIMEOUT_SCALE,
                        "the tray menu answered late during the flood")
        return took

    def assert_answered(self, prog, kind, timeout=120):
        try:
            return self.server.wait_for_report(kind, timeout)
        except TimeoutError:
            seen = [(r.kind, r.error) for r in self.server.reports()]
            self.fail(f"no {kind} report (program running: {prog.running()}; reports {seen}):\n"
                      f"{prog.output_tail()}")

    def test_every_malformed_call_gets_exactly_one_refusal(self):
        self.server.set_page_script("/desktop-auth", MALFORMED_SCRIPT)
        prog = self.launch()
        report = self.assert_answered(prog, "malformed").value
        self.assertFalse(report["handlerVisible"], "the page's world sees the bridge's handler")
        for row, _, expected in MALFORMED_CALLS:
            with self.subTest(row):
                answers = report["results"][row]
                self.assertEqual(len(answers), 1, answers)
                answer = answers[0]
                self.assertEqual(answer["ok"], expected["ok"], answer)
                self.assertEqual(answer["id"], expected["id"], answer)
                if not expected["ok"]:
                    self.assertIn(expected["error"], answer["error"])
                    self.assertLess(answer["length"], 400, "the refusal repeats the call")
        after = self.server.wait_for_report("after", 30)
        self.assertTrue(after.ok, after.error)
        self.assertTrue(prog.running(), prog.output_tail())

    def test_floods_are_answered_while_the_tray_answers_and_memory_comes_back(self):
        # The instrumented run looks for memory faults, not capacity: a tenth of the flood.
        count = 500 if config.SANITIZED else 5000
        self.server.set_page_script("/desktop-auth", FLOOD_SCRIPT)
        prog = self.launch()
        item = self.watcher.wait_for_item(30)
        self.server.wait_for_report("loaded", 60)

        def run_round(n, size):
            since = time.time()
            self.server.set_response(f"/go-{n}", str(size))
            self.server.wait_for_report(lambda r: r.kind == "flooding" and r.value == n, 30, since)
            latencies = []
            done = None
            while done is None:
                latencies.append(self.tray_answers_within(item, 5.0))
                found = self.server.reports(lambda r: r.kind == "round" and r.value["round"] == n)
                done = found[0].value["outcome"] if found else None
                self.assertTrue(prog.running(), prog.output_tail())
                time.sleep(0.2)
            return done, latencies

        # A small round first, so the baseline already holds what any use allocates once.
        warm, _ = run_round(0, 200)
        self.assertEqual(warm["page-alive"]["ok"], 200, warm)
        time.sleep(3)
        baseline = pss_kib(prog.pid)

        outcome, latencies = run_round(1, count)
        self.assertGreater(len(latencies), 1, "the flood ended before the tray was asked")
        for kind in ("page-alive", "capture-context", "set-presence", "capture-done"):
            with self.subTest(kind):
                self.assertEqual(outcome[kind], {"ok": count, "failed": 0, "errors": []})
        with self.subTest("listen"):
            # A document may listen to a bounded number of names; past it each call is refused.
            listen = outcome["listen"]
            self.assertTrue(0 < listen["ok"] < count, listen)
            self.assertEqual(listen["ok"] + listen["failed"], count)
            self.assertEqual([e for e in listen["errors"] if "already listens to" not in e], [])
        with self.subTest("unlisten"):
            unlisten = outcome["unlisten"]
            self.assertEqual((unlisten["ok"], unlisten["failed"]), (0, count))
            self.assertEqual([e for e in unlisten["errors"] if NOT_ALLOWED not in e], [])
        with self.subTest("malformed"):
            self.assertEqual(outcome["malformed"], {"answered": count, "refused": count})
        with self.subTest("tasks of 900 KiB"):
            self.assertEqual(outcome["big"], {"ok": count // 25, "failed": 0, "errors": []})

        # The flood's last word on the task holds, cut for the tray, and a plain call still gets
        # its reply.
        last = f"Big task {count // 25 - 1} x"
        poll(lambda: item.title.startswith(last), 15, message=f"the tray missed the last task: {item.title}")
        self.assertLess(len(item.title), 40, item.title)
        self.server.set_response("/go-2", "0")
        after = self.server.wait_for_report("after", 60)
        self.assertTrue(after.ok, after.error)

        # Memory comes back: the process settles near its baseline (tolerant, not a timing test).
        # A sanitizer's allocator keeps freed memory in quarantine, so only the plain run can tell.
        bound = baseline + max(16 * 1024, baseline // 5)
        if config.SANITIZED:
            bound = float("inf")
        settled = []
        try:
            poll(lambda: settled.append(pss_kib(prog.pid)) or settled[-1] <= bound, 60, interval=1)
        except TimeoutError:
            self.fail(f"PSS stayed at {settled[-1]} KiB, baseline {baseline} KiB, bound {bound} KiB")
        print(f"\n[hostile] {count} calls of each kind in {outcome['ms']:.0f} ms; tray answered in "
              f"at most {max(latencies) * 1000:.0f} ms; PSS {baseline} KiB before, "
              f"{settled[-1]} KiB after", file=sys.stderr)

    def test_a_flood_cut_short_by_navigation_leaves_the_bridge_serving(self):
        # Calls still in flight when their document goes are answered into nothing.
        self.server.set_page_script("/desktop-auth", "\n".join([
            "const api = __e2e.api();",
            "for (let i = 0; i < 20000; i++) {",
            "  api.core.invoke('page-alive', {}).catch(() => {});",
            "  api.core.invoke('set-presence', { id: i, now: 'Task ' + i }).catch(() => {});",
            "}",
            "location.href = '/app';"]))
        self.server.set_page_script("/app", invoke_script("back", "capture-context"))
        prog = self.launch()
        item = self.watcher.wait_for_item(30)
        back = self.assert_answered(prog, "back")
        self.assertTrue(back.ok, back.error)
        self.tray_answers_within(item, 5.0)
        self.assertTrue(prog.running(), prog.output_tail())

    def test_another_origin_gets_refusals_only_and_the_shell_keeps_working(self):
        other = self.other_origin()
        self.server.set_response("/desktop-auth", "", status=302, headers={"Location": other.url("/app")})
        other.set_page_script("/app", NOTHING_FOR_ME + f"location.href = {json.dumps(self.server.url('/app'))};")
        self.server.set_page_script("/app", invoke_script("back", "capture-context"))
        prog = self.launch()
        item = self.watcher.wait_for_item(30)
        try:
            got = other.wait_for_report("nothing", 120).value
        except TimeoutError:
            self.fail(f"no report (program running: {prog.running()}):\n{prog.output_tail()}")
        self.assertFalse(got["handlerVisible"])
        self.assertTrue(got["hasApi"], "the interface is installed in every top-level page")
        self.assertEqual(got["admitted"], 0, got)
        self.assertTrue(got["errors"] and all(NOT_ALLOWED in e for e in got["errors"]), got["errors"])
        # Its own requests are refused one by one, never routed.
        self.assertEqual(got["own"], {"answered": 5000, "refused": 5000})
        self.assertEqual(got["junk"], {"answered": 5000, "refused": 5000})
        self.assertEqual(item.title, EMPTY_TITLE, "a refused task reached the tray")
        # Back on the web origin, the same window's bridge serves the page again.
        back = self.server.wait_for_report("back", 60)
        self.assertTrue(back.ok, back.error)
        self.assertTrue(prog.running(), prog.output_tail())

    def test_subframes_get_nothing_and_the_top_page_is_still_served(self):
        other = self.other_origin()
        frames = "".join(f'<iframe src="{url}"></iframe>'
                         for url in ("/other-frame", other.url("/other-frame")))
        wait_frames = ("for (let i = 0; i < 1200 && document.querySelectorAll('iframe').length !== "
                       "window.__framesDone; i++) await new Promise((r) => setTimeout(r, 100));")
        self.server.set_page("/desktop-auth", body=frames, script="\n".join([
            "window.__framesDone = 0;",
            "window.addEventListener('message', (e) => { if (e.data === 'done') window.__framesDone++; });",
            wait_frames, invoke_script("alive", "page-alive")]))
        for server in (self.server, other):
            server.set_page_script("/other-frame", NOTHING_FOR_ME + "window.top.postMessage('done', '*');")
        prog = self.launch()
        for server, name in ((self.server, "same origin"), (other, "other origin")):
            with self.subTest(frame=name):
                got = server.wait_for_report(lambda r: r.kind == "nothing" and r.data["top"] is False, 120).value
                self.assertFalse(got["handlerVisible"])
                self.assertFalse(got["hasApi"])
                self.assertEqual(got["own"], {"answered": 0, "refused": 0})
                self.assertEqual(got["junk"], {"answered": 0, "refused": 0})
        alive = self.server.wait_for_report("alive", 120)
        self.assertTrue(alive.ok, alive.error)
        self.assertTrue(prog.running(), prog.output_tail())


if __name__ == "__main__":
    unittest.main()
