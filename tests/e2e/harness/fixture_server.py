"""The fixture web origin: app pages that run per-test scripts and report outcomes back."""
import html
import json
import sys
import threading
import time
from dataclasses import dataclass, field
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer
from urllib.parse import urlsplit

from . import config

PAGE_PATHS = ("/desktop-auth", "/app", "/capture", "/other-frame")

# Installed in every fixture page before the test's script. Reports go to the page's own
# origin unless reportUrl is given; /report also accepts cross-origin posts.
PRELUDE = r"""
(function () {
  function errorText(e) {
    if (typeof e === 'string') return e;
    if (e && typeof e.message === 'string') return e.message;
    try { return JSON.stringify(e); } catch (_) { return String(e); }
  }
  const e2e = {
    reportUrl: '/report',
    send(obj) {
      obj = Object.assign({ href: location.href, top: window === window.top }, obj);
      return fetch(e2e.reportUrl, { method: 'POST', body: JSON.stringify(obj),
        headers: { 'Content-Type': 'text/plain' }, keepalive: true }).catch(() => {});
    },
    report(kind, ok, valueOrError) {
      return e2e.send(ok ? { kind, ok: true, value: valueOrError === undefined ? null : valueOrError }
                         : { kind, ok: false, error: errorText(valueOrError) });
    },
    api() { return window.__HARROWMINT__; },
    // Calls a command and reports {kind, ok, value|error}; resolves once the report is sent.
    async invoke(kind, cmd, args) {
      try {
        const api = window.__HARROWMINT__;
        if (!api) throw new Error('window.__HARROWMINT__ is missing');
        const value = await api.core.invoke(cmd, args);
        await e2e.report(kind, true, value);
      } catch (e) { await e2e.report(kind, false, e); }
    },
    // Reports every payload of an event as {kind, ok: true, value: payload}, and the listen
    // outcome itself as kind + ':listening'.
    async listen(kind, name) {
      try {
        const unlisten = await window.__HARROWMINT__.event.listen(name, (p) => e2e.report(kind, true, p));
        await e2e.report(kind + ':listening', true, null);
        return unlisten;
      } catch (e) { await e2e.report(kind + ':listening', false, e); return null; }
    },
    errorText,
  };
  window.__e2e = e2e;
  e2e.send({ kind: 'loaded', ok: true, value: {
    href: location.href, path: location.pathname, hasApi: typeof window.__HARROWMINT__ === 'object'
      && window.__HARROWMINT__ !== null } });
})();
"""


@dataclass
class Request:
    method: str
    path: str
    query: str
    headers: dict
    time: float
    client: str
    body: bytes = b""


@dataclass
class Report:
    data: dict
    time: float
    origin: str = None
    kind: str = field(init=False)
    ok: bool = field(init=False)
    value: object = field(init=False)
    error: str = field(init=False)
    href: str = field(init=False)

    def __post_init__(self):
        d = self.data
        self.kind, self.ok = d.get("kind"), d.get("ok")
        self.value, self.error, self.href = d.get("value"), d.get("error"), d.get("href")


def invoke_script(kind, cmd, args=None):
    """Page script: call a command and report the outcome under `kind`."""
    return f"await __e2e.invoke({json.dumps(kind)}, {json.dumps(cmd)}, {json.dumps(args or {})});"


class _Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    timeout = 120  # idle keep-alive connections end by themselves

    def log_message(self, *args):
        pass

    def _record(self, body=b""):
        parts = urlsplit(self.path)
        req = Request(self.command, parts.path, parts.query, dict(self.headers.items()), time.time(),
                      self.client_address[0], body)
        self.server.fixture._add_request(req)
        return req

    def _send(self, status, body, content_type="text/html; charset=utf-8", headers=None):
        data = body.encode() if isinstance(body, str) else body
        self.send_response(status)
        self.send_header("Content-Type", content_type)
        self.send_header("Content-Length", str(len(data)))
        self.send_header("Cache-Control", "no-store")
        for k, v in (headers or {}).items():
            self.send_header(k, v)
        self.end_headers()
        if self.command != "HEAD":
            self.wfile.write(data)

    def do_OPTIONS(self):
        self._record()
        self._send(204, b"", "text/plain", {
            "Access-Control-Allow-Origin": "*", "Access-Control-Allow-Methods": "POST, GET, OPTIONS",
            "Access-Control-Allow-Headers": "Content-Type"})

    def do_POST(self):
        body = self.rfile.read(int(self.headers.get("Content-Length") or 0))
        req = self._record(body)
        if req.path != "/report":
            return self._send(404, "not found", "text/plain")
        try:
            data = json.loads(body or b"null")
            if not isinstance(data, dict):
                raise ValueError("report is not an object")
        except ValueError as e:
            return self._send(400, str(e), "text/plain", {"Access-Control-Allow-Origin": "*"})
        self.server.fixture._add_report(Report(data, time.time(), self.headers.get("Origin")))
        self._send(204, b"", "text/plain", {"Access-Control-Allow-Origin": "*"})

    def do_GET(self):
        req = self._record()
        fx = self.server.fixture
        if req.path in fx._hang_paths:
            # Holds the connection without an answer until the test releases it.
            fx._hang_release.wait()
            self.close_connection = True
            return
        delay = fx._delays.get(req.path)
        if delay:
            fx._hang_release.wait(delay)  # ends early when the server stops
        route = fx._route(req.path)
        if route is None:
            return self._send(404, "not found", "text/plain")
        status, body, ctype, headers = route
        self._send(status, body, ctype, headers)

    do_HEAD = do_GET


class _Server(ThreadingHTTPServer):
    def handle_error(self, request, client_address):
        # A program killed at the end of a test drops its keep-alive connections; not a failure.
        if isinstance(sys.exc_info()[1], (ConnectionResetError, BrokenPipeError)):
            return
        super().handle_error(request, client_address)


class FixtureServer:
    """Threaded HTTP server on host:port; context manager. Thread-safe records of requests and reports."""

    def __init__(self, host=config.HOST, port=None):
        self.host = host
        self.port = config.PORT if port is None else port
        self._cond = threading.Condition()
        self._requests, self._reports = [], []
        self._pages, self._responses = {}, {}
        self._hang_release = threading.Event()
        self._hang_paths = {"/hang"}
        self._delays = {}
        self._httpd = self._thread = None

    @property
    def origin(self):
        return f"http://{self.host}:{self.port}"

    def url(self, path="/"):
        return self.origin + path

    def __enter__(self):
        return self.start()

    def __exit__(self, *exc):
        self.stop()
        return False

    def start(self):
        self._httpd = _Server((self.host, self.port), _Handler)
        self._httpd.daemon_threads = True
        self._httpd.fixture = self
        self.port = self._httpd.server_address[1]  # port 0 picks a free one
        self._thread = threading.Thread(target=self._httpd.serve_forever, kwargs={"poll_interval": 0.1},
                                        name=f"fixture-{self.port}", daemon=True)
        self._thread.start()
        return self

    def stop(self):
        self._hang_release.set()
        if self._httpd:
            self._httpd.shutdown()
            self._httpd.server_close()
            self._thread.join(5)
            self._httpd = None

    # ---- content

    def set_page(self, path, *, script="", body="", title=None, background="#ffffff", status=200):
        """Serve an HTML page at path: the prelude, then `body`, then `script` in an async function."""
        self._pages[path] = dict(script=script, body=body, title=title or path, background=background,
                                 status=status)

    def set_page_script(self, path, js):
        """Keep the page at path as it is but run `js` (async; may use await and __e2e) in it."""
        page = self._pages.get(path) or dict(body="", title=path, background="#ffffff", status=200)
        self._pages[path] = dict(page, script=js)

    def set_response(self, path, body, *, status=200, content_type="text/plain; charset=utf-8", headers=None):
        """Serve a fixed answer at path (takes precedence over pages)."""
        self._responses[path] = (status, body, content_type, dict(headers or {}))

    def set_hang(self, path):
        """Make GET path hold its connection without an answer, like /hang."""
        self._hang_paths.add(path)

    def set_delay(self, path, seconds):
        """Make GET path answer only `seconds` after its request came."""
        self._delays[path] = seconds

    def release_hangs(self):
        """Let held /hang requests end (closed without an answer)."""
        self._hang_release.set()

    def _route(self, path):
        if path in self._responses:
            return self._responses[path]
        page = self._pages.get(path)
        if page is None and path in PAGE_PATHS:
            page = dict(script="", body="", title=path, background="#ffffff", status=200)
        if page is None:
            return None
        return page["status"], self._render(page), "text/html; charset=utf-8", {}

    @staticmethod
    def _render(page):
        script = page["script"] or ""
        return (
            "<!doctype html><html lang=\"en\"><head><meta charset=\"utf-8\">"
            f"<title>{html.escape(page['title'])}</title>"
            f"<style>html,body{{margin:0;height:100%;background:{page['background']}}}</style>"
            f"<script>{PRELUDE}</script></head><body>{page['body']}"
            "<script>(async () => { try {\n" + script +
            "\n} catch (e) { __e2e.report('script-error', false, e); } })();</script>"
            "</body></html>")

    # ---- records

    def _add_request(self, req):
        with self._cond:
            self._requests.append(req)
            self._cond.notify_all()

    def _add_report(self, rep):
        with self._cond:
            self._reports.append(rep)
            self._cond.notify_all()

    def requests(self, path=None):
        with self._cond:
            return [r for r in self._requests if path is None or r.path == path]

    def reports(self, predicate=None):
        match = _matcher(predicate)
        with self._cond:
            return [r for r in self._reports if match(r)]

    def clear(self):
        """Forget recorded requests and reports (content stays)."""
        with self._cond:
            self._requests.clear()
            self._reports.clear()

    def _wait(self, items, match, timeout, what):
        deadline = time.monotonic() + timeout
        with self._cond:
            while True:
                for item in items:
                    if match(item):
                        return item
                left = deadline - time.monotonic()
                if left <= 0:
                    raise TimeoutError(f"no {what} within {timeout} s")
                self._cond.wait(left)

    def wait_for_request(self, path, timeout=10.0, since=0.0):
        """The first request for path (received at or after `since`, a time.time() value)."""
        return self._wait(self._requests, lambda r: r.path == path and r.time >= since, timeout,
                          f"request for {path} on {self.origin}")

    def wait_for_report(self, predicate=None, timeout=10.0, since=0.0):
        """The first report matching predicate: a callable on Report, a kind string, or None (any)."""
        match = _matcher(predicate)
        return self._wait(self._reports, lambda r: r.time >= since and match(r), timeout,
                          f"report matching {predicate!r} on {self.origin}")


def _matcher(predicate):
    if predicate is None:
        return lambda r: True
    if isinstance(predicate, str):
        return lambda r: r.kind == predicate
    return predicate
