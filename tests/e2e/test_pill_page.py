"""The Now pill's page in a real web view, driven through its own hooks."""
import json
import subprocess
import sys
import unittest
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))

from harness.session import Session  # noqa: E402

HERE = Path(__file__).resolve().parent
PILL_PAGE = (HERE.parent.parent / "shell" / "pill.html").as_uri()
PROBE = HERE / "harness" / "page_probe.py"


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

    def probe(self, expressions):
        out = subprocess.run([sys.executable, str(PROBE), PILL_PAGE], input="\n".join(expressions),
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

    def test_without_the_page_api_the_pill_stays_empty(self):
        (result,) = self.probe(["(() => ({task: document.getElementById('task-text').textContent,"
                                " button: !document.getElementById('done-btn').hidden}))()"])
        self.assertEqual(result, {"task": "Nothing on now", "button": False})


if __name__ == "__main__":
    unittest.main()
