"""The Now pill's page in a real web view, driven through its own hooks."""
import json
import subprocess
import sys
import unittest
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))

from harness.session import Session  # noqa: E402

HERE = Path(__file__).resolve().parent
ROOT = HERE.parent.parent
PILL_PAGE = (ROOT / "shell" / "pill.html").as_uri()
PROBE = HERE / "harness" / "page_probe.py"

# Ahead of the framework's page-side script and the page: timers on a clock the test moves
# (__advance), and the shell's side of the bridge, which answers every call and sends events
# (__sendEvent). Errors of the page's handlers land in __errors.
SHELL_SIDE = r"""
(() => {
  let now = 0, nextId = 1;
  const timers = [];
  window.__errors = [];
  window.__calls = [];
  window.addEventListener("error", (e) => __errors.push(String(e.message)));
  function add(fn, ms, repeat) {
    const delay = Math.max(Number(ms) || 0, repeat ? 1 : 0);
    timers.push({ id: nextId, fn, delay, due: now + delay, repeat });
    return nextId++;
  }
  function clear(id) {
    const i = timers.findIndex((t) => t.id === id);
    if (i >= 0) timers.splice(i, 1);
  }
  window.setInterval = (fn, ms) => add(fn, ms, true);
  window.setTimeout = (fn, ms) => add(fn, ms, false);
  window.clearInterval = clear;
  window.clearTimeout = clear;
  window.__advance = (ms) => {
    const end = now + ms;
    for (;;) {
      const next = timers.filter((t) => t.due <= end).sort((a, b) => a.due - b.due)[0];
      if (!next) break;
      now = next.due;
      if (next.repeat) next.due += next.delay; else clear(next.id);
      try { next.fn(); } catch (e) { __errors.push(String(e)); }
    }
    now = end;
  };
  document.addEventListener("harrowmint:ipc-request", (e) => {
    const msg = JSON.parse(e.detail);
    __calls.push(msg.command);
    queueMicrotask(() => document.dispatchEvent(new CustomEvent("harrowmint:ipc-response",
        { detail: JSON.stringify({ id: msg.id, ok: true, value: null }) })));
  });
  window.__sendEvent = (message) => document.dispatchEvent(
      new CustomEvent("harrowmint:event", { detail: JSON.stringify(message) }));
})();
"""

# What the pill shows now, and the errors its handlers raised.
SHOWN = ("{task: document.getElementById('task-text').textContent,"
         " stop: document.getElementById('stop-text').textContent,"
         " button: !document.getElementById('done-btn').hidden, errors: __errors}")


def presence_changed(payload=None, with_payload=True):
    """An expression: the shell sends "presence-changed" (with `payload`, or with none)."""
    message = {"event": "presence-changed"}
    if with_payload:
        message["payload"] = payload
    return f"__sendEvent({json.dumps(message)})"


def shown(payload, now_minutes=None):
    """An expression: apply `payload` at `now_minutes`, then what the pill shows."""
    clock = "" if now_minutes is None else f"window.__PILL_NOW_MINUTES__ = {json.dumps(now_minutes)};"
    return (
        "(() => {" + clock + f"window.__setPillState({json.dumps(payload)});"
        "const t = document.getElementById('task-text'), s = document.getElementById('stop-text'),"
        " b = document.getElementById('done-btn');"
        "return {task: t.textContent, empty: t.classList.contains('empty'), stop: s.textContent,"
        " stopHidden: s.hidden, button: !b.hidden, label: b.getAttribute('aria-label')}; })()"
    )


class PillPageTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.session = Session(wm=False, dbus=False)
        cls.session.__enter__()

    @classmethod
    def tearDownClass(cls):
        cls.session.__exit__(None, None, None)

    def probe(self, expressions, page=PILL_PAGE):
        out = subprocess.run([sys.executable, str(PROBE), page], input="\n".join(expressions),
                             capture_output=True, text=True, env=self.session.env, timeout=60)
        lines = [json.loads(line) for line in out.stdout.splitlines() if line.strip()]
        self.assertEqual(len(lines), len(expressions), out.stderr)
        return lines

    def test_time_to_stop_text(self):
        rows = [
            # name, stop_at, current minute, shown stop text ("" = hidden)
            ("equal is past", "10:00", 600, "· Past your stop"),
            ("one minute", "10:01", 600, "· 1m left"),
            ("fifty-nine", "10:59", 600, "· 59m left"),
            ("one hour", "11:00", 600, "· 1h left"),
            ("hour and one", "11:01", 600, "· 1h 1m left"),
            ("two hours five", "12:05", 600, "· 2h 5m left"),
            ("earlier today is past, never tomorrow", "00:30", 1425, "· Past your stop"),
            ("one hour digit", "9:30", 0, ""),
            ("hour 24", "24:00", 0, ""),
            ("minute 60", "12:60", 0, ""),
            ("not ascii digits", "１２:００", 0, ""),
        ]
        results = self.probe([shown({"id": 1, "now": "Task", "stop_at": r[1]}, r[2]) for r in rows])
        for (name, _, _, text), result in zip(rows, results):
            with self.subTest(name):
                self.assertEqual(result["stop"], text)
                self.assertEqual(result["stopHidden"], text == "")

    def test_task_and_button(self):
        rows = [
            ("id zero is a task", {"id": 0, "now": "Plan"}, "Plan", False, "Mark Plan done"),
            ("trimmed title", {"id": 2, "now": "  Plan  "}, "Plan", False, "Mark Plan done"),
            ("spaces only", {"id": 2, "now": "   "}, "Nothing on now", True, None),
            ("null id", {"id": None, "now": "Plan"}, "Nothing on now", True, None),
            ("no payload", None, "Nothing on now", True, None),
            ("stop time without a task", {"id": None, "now": None, "stop_at": "23:00"},
             "Nothing on now", True, None),
        ]
        results = self.probe([shown(r[1], 0) for r in rows])
        for (name, _, task, empty, label), result in zip(rows, results):
            with self.subTest(name):
                self.assertEqual(result["task"], task)
                self.assertEqual(result["empty"], empty)
                self.assertEqual(result["button"], label is not None)
                self.assertEqual(result["label"], label or "Mark task done")
                if empty:
                    self.assertTrue(result["stopHidden"])

    def in_the_shell(self):
        """The pill page behind the framework's page-side script and a stand-in shell."""
        core = (ROOT / "src" / "framework" / "page_api" / "core.js").read_text()
        page = (ROOT / "shell" / "pill.html").read_text()
        scripts = f"<head>\n<script>{SHELL_SIDE}</script>\n<script>{core}</script>"
        path = self.session.tmp / "pill-in-the-shell.html"
        path.write_text(page.replace("<head>", scripts, 1))
        return path.as_uri()

    def test_presence_changed_without_a_payload_empties_the_pill_which_works_on(self):
        task = {"id": 3, "now": "Plan", "stop_at": None}
        rows = [
            # name, the event's message
            ("no payload", presence_changed(with_payload=False)),
            ("null payload", presence_changed(None)),
        ]
        for name, empty in rows:
            with self.subTest(name):
                first, emptied, again, calls = self.probe([
                    f"(() => {{ {presence_changed(task)}; return {SHOWN}; }})()",
                    f"(() => {{ {empty}; __advance(0); return {SHOWN}; }})()",
                    f"(() => {{ {presence_changed(dict(task, now='Next'))}; return {SHOWN}; }})()",
                    "__calls",
                ], self.in_the_shell())
                self.assertEqual(first["task"], "Plan", "the event does not reach the page")
                self.assertEqual(emptied, {"task": "Nothing on now", "stop": "", "button": False,
                                           "errors": []})
                self.assertEqual(again["task"], "Next")
                self.assertEqual(again["errors"], [])
                self.assertEqual(calls, ["get-presence", "plugin:event|listen"])

    def test_the_time_left_follows_the_clock_every_30_s_without_an_event(self):
        task = {"id": 1, "now": "Plan", "stop_at": "11:00"}
        rows = [
            # name, the clock's minute, virtual milliseconds that pass, the stop text
            ("as the task arrives", 600, 0, "· 1h left"),
            ("no tick yet", 601, 29999, "· 1h left"),
            ("first tick", 601, 1, "· 59m left"),
            ("next tick", 630, 30000, "· 30m left"),
            ("past the stop", 660, 30000, "· Past your stop"),
        ]
        expressions = [f"(() => {{ window.__PILL_NOW_MINUTES__ = 600; {presence_changed(task)};"
                       " return null; })()"]
        expressions += [f"(() => {{ window.__PILL_NOW_MINUTES__ = {minute}; __advance({ms});"
                        f" return {SHOWN}; }})()" for _, minute, ms, _ in rows]
        _, *results = self.probe(expressions, self.in_the_shell())
        for (name, _, _, text), result in zip(rows, results):
            with self.subTest(name):
                self.assertEqual(result["stop"], text)
                self.assertEqual(result["errors"], [])

    def test_without_the_page_api_the_pill_stays_empty(self):
        (result,) = self.probe(["(() => ({task: document.getElementById('task-text').textContent,"
                                " button: !document.getElementById('done-btn').hidden}))()"])
        self.assertEqual(result, {"task": "Nothing on now", "button": False})


if __name__ == "__main__":
    unittest.main()
