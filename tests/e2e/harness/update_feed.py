"""An HTTPS release feed on loopback for the update tests, with the test CA and key of the build.

The e2e build compiles in HARROWMINT_UPDATE_ENDPOINT (https://127.0.0.1:<port>/...) and
HARROWMINT_UPDATE_CA_FILE; scripts/make-update-test-keys.sh put the server certificate and the
minisign key pair beside the CA file.
"""
import base64
import os
import shutil
import ssl
import subprocess
import tempfile
import threading
import unittest
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer
from pathlib import Path
from urllib.parse import urlsplit

ENDPOINT_ENV = "HARROWMINT_E2E_UPDATE_ENDPOINT"
CA_ENV = "HARROWMINT_E2E_UPDATE_CA_FILE"


def feed_setup():
    """(endpoint, key folder), or SkipTest when this build has no loopback test feed."""
    endpoint = os.environ.get(ENDPOINT_ENV, "")
    ca_file = os.environ.get(CA_ENV, "")
    url = urlsplit(endpoint)
    if url.scheme != "https" or url.hostname != "127.0.0.1" or not url.port or not ca_file:
        raise unittest.SkipTest("the build has no loopback update feed (see scripts/test.sh)")
    folder = Path(ca_file).parent
    for name in ("server.pem", "server.key", "minisign.key"):
        if not (folder / name).is_file():
            raise unittest.SkipTest(f"no {name} beside {ca_file}")
    if not shutil.which("minisign"):
        raise unittest.SkipTest("no minisign")
    return endpoint, folder


def sign(folder, data, trusted_comment, key=None):
    """Base64 of the minisign signature file of `data` (the manifest's "signature" text)."""
    with tempfile.TemporaryDirectory() as tmp:
        path = Path(tmp) / "package.run"
        path.write_bytes(data)
        subprocess.run(["minisign", "-S", "-s", str(key or folder / "minisign.key"), "-m", str(path),
                        "-x", str(path) + ".minisig", "-t", trusted_comment],
                       check=True, capture_output=True, timeout=30)
        return base64.b64encode((Path(tmp) / "package.run.minisig").read_bytes()).decode()


def other_key(folder):
    """A minisign secret key that the build does not trust, made now."""
    pub = folder / "other-test.pub"
    key = folder / "other-test.key"
    if not key.exists():
        subprocess.run(["minisign", "-G", "-W", "-f", "-p", str(pub), "-s", str(key)],
                       check=True, capture_output=True, timeout=30)
    return key


class Route:
    def __init__(self, status=200, body=b"", headers=None, cut_after=None):
        self.status = status
        self.body = body
        self.headers = dict(headers or {})
        self.cut_after = cut_after  # close the connection after this many body bytes


class UpdateFeed:
    """Serves routes by path over TLS; records (path, headers) of every request."""

    def __init__(self, endpoint, folder):
        url = urlsplit(endpoint)
        self.port = url.port
        self.manifest_path = url.path
        self.base = f"https://127.0.0.1:{self.port}"
        self.folder = folder
        self.routes = {}
        self.requests = []
        self._lock = threading.Lock()
        self._server = None

    def __enter__(self):
        feed = self

        class Handler(BaseHTTPRequestHandler):
            protocol_version = "HTTP/1.1"

            def do_GET(self):
                with feed._lock:
                    feed.requests.append((self.path, dict(self.headers)))
                    route = feed.routes.get(self.path)
                if route is None:
                    route = Route(404, b"not here")
                self.send_response(route.status)
                for name, value in route.headers.items():
                    self.send_header(name, value)
                if "Content-Length" not in route.headers:
                    self.send_header("Content-Length", str(len(route.body)))
                if route.cut_after is not None:
                    self.send_header("Connection", "close")
                self.end_headers()
                body = route.body if route.cut_after is None else route.body[:route.cut_after]
                self.wfile.write(body)
                if route.cut_after is not None:
                    self.close_connection = True

            def log_message(self, *args):
                pass

        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(self.folder / "server.pem", self.folder / "server.key")
        self._server = ThreadingHTTPServer(("127.0.0.1", self.port), Handler)
        self._server.daemon_threads = True
        self._server.socket = context.wrap_socket(self._server.socket, server_side=True)
        threading.Thread(target=self._server.serve_forever, daemon=True).start()
        return self

    def __exit__(self, *exc):
        self._server.shutdown()
        self._server.server_close()
        return False

    def serve(self, path, route):
        with self._lock:
            self.routes[path] = route

    def requested_paths(self):
        with self._lock:
            return [p for p, _ in self.requests]

    def headers_of(self, path):
        with self._lock:
            return [h for p, h in self.requests if p == path]
