"""The background update in the real program, against an HTTPS feed on loopback."""
import hashlib
import json
import sys
import threading
import time
import unittest
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))

from harness.case import ProgramTestCase  # noqa: E402
from harness.update_feed import Route, UpdateFeed, feed_setup, other_key, sign  # noqa: E402
from harness.wait import poll  # noqa: E402

PACKAGE_PATH = "/download/harrowmint-0.1.14.run"
# Release downloads are redirected to where the file lies, as release hosts do.
STORED_PATH = "/storage/harrowmint-0.1.14.run"
# The test installer notes how it was started, then ends.
INSTALLER = b"""#!/bin/sh
out="$HOME/installer-ran"
{
  printf 'args=%s\\n' "$*"
  printf 'pid=%s sid=%s\\n' "$$" "$(ps -o sid= -p $$ | tr -d ' ')"
  printf 'folder=%s\\n' "$(stat -c %a "$(dirname "$0")")"
  printf 'file=%s\\n' "$(stat -c %a "$0")"
  printf 'sha256=%s\\n' "$(sha256sum < "$0" | cut -d' ' -f1)"
} > "$out.tmp" && mv "$out.tmp" "$out"
"""
COMMENT = "timestamp:1765666212\tfile:harrowmint-0.1.14.run\tversion:0.1.14"


def setUpModule():
    # A build without the loopback feed skips the whole file, and says why.
    feed_setup()


class UpdateTest(ProgramTestCase):
    def setUp(self):
        self.endpoint, self.keys = feed_setup()
        super().setUp()
        self.feed = self.enterContext(UpdateFeed(self.endpoint, self.keys))
        self.tmpdir = self.session.tmp / "tmpdir"
        self.tmpdir.mkdir()
        self.marker = Path(self.session.home) / "installer-ran"

    def manifest(self, version="0.1.14", signature=None):
        signature = signature if signature is not None else sign(self.keys, INSTALLER, COMMENT)
        return json.dumps({
            "version": version, "notes": "Test release", "pub_date": "2026-12-13T22:50:12Z",
            "platforms": {"linux-x86_64-run": {"url": self.feed.base + PACKAGE_PATH,
                                               "signature": signature}},
        }).encode()

    def start(self):
        self.started = time.monotonic()
        return self.launch(env={"TMPDIR": str(self.tmpdir)})

    def assert_runs_on_untouched(self, prog, paths):
        poll(lambda: all(p in self.feed.requested_paths() for p in paths), 40,
             message=f"the program did not request {paths}: {self.feed.requested_paths()}")
        time.sleep(2)  # real time: room for a wrong install to show
        self.assertTrue(prog.running(), prog.output_tail())
        self.assertFalse(self.marker.exists(), "an installer ran")
        self.assertEqual(list(self.tmpdir.glob("harrowmint-update-*")), [], "something was written")
        self.assertEqual(self.feed.requested_paths(), paths)

    def test_good_release_hands_over_to_the_installer_and_ends_with_status_0(self):
        self.feed.serve(self.feed.manifest_path, Route(body=self.manifest("v0.1.14")))
        self.feed.serve(PACKAGE_PATH, Route(302, headers={"Location": self.feed.base + STORED_PATH}))
        self.feed.serve(STORED_PATH, Route(body=INSTALLER))
        prog = self.start()
        status = prog.wait(45)
        elapsed = time.monotonic() - self.started
        self.assertEqual(status, 0, prog.output_tail())
        self.assertGreater(elapsed, 9.5)
        self.assertLess(elapsed, 30)
        poll(self.marker.exists, 15, message="the installer did not run")
        report = dict(line.split("=", 1) for line in self.marker.read_text().splitlines())
        self.assertEqual(report["args"], "--passive --update")
        self.assertEqual(report["sha256"], hashlib.sha256(INSTALLER).hexdigest())
        self.assertEqual(report["folder"], "700")
        self.assertEqual(report["file"], "700")
        pid, sid = report["pid"].split(" sid=")
        self.assertEqual(pid, sid, "the installer leads a session of its own")
        manifest_headers, = self.feed.headers_of(self.feed.manifest_path)
        package_headers, = self.feed.headers_of(PACKAGE_PATH)
        self.assertEqual(manifest_headers.get("Accept"), "application/json")
        self.assertEqual(package_headers.get("Accept"), "application/octet-stream")
        self.assertEqual(package_headers.get("User-Agent"), manifest_headers.get("User-Agent"))

    def test_no_content_leaves_the_program_running(self):
        self.feed.serve(self.feed.manifest_path, Route(204))
        self.assert_runs_on_untouched(self.start(), [self.feed.manifest_path])

    def test_older_version_is_not_downloaded(self):
        self.feed.serve(self.feed.manifest_path, Route(body=self.manifest("0.1.12")))
        self.feed.serve(PACKAGE_PATH, Route(body=INSTALLER))
        self.assert_runs_on_untouched(self.start(), [self.feed.manifest_path])

    def test_signature_of_another_key_installs_nothing(self):
        signature = sign(self.keys, INSTALLER, COMMENT, key=other_key(self.keys))
        self.feed.serve(self.feed.manifest_path, Route(body=self.manifest(signature=signature)))
        self.feed.serve(PACKAGE_PATH, Route(body=INSTALLER))
        self.assert_runs_on_untouched(self.start(), [self.feed.manifest_path, PACKAGE_PATH])

    def test_wrong_signed_version_installs_nothing(self):
        signature = sign(self.keys, INSTALLER, COMMENT.replace("0.1.14", "0.1.15"))
        self.feed.serve(self.feed.manifest_path, Route(body=self.manifest(signature=signature)))
        self.feed.serve(PACKAGE_PATH, Route(body=INSTALLER))
        self.assert_runs_on_untouched(self.start(), [self.feed.manifest_path, PACKAGE_PATH])

    def test_download_cut_short_installs_nothing(self):
        self.feed.serve(self.feed.manifest_path, Route(body=self.manifest()))
        self.feed.serve(PACKAGE_PATH, Route(body=INSTALLER, cut_after=20))
        self.assert_runs_on_untouched(self.start(), [self.feed.manifest_path, PACKAGE_PATH])

    def test_download_not_found_installs_nothing(self):
        self.feed.serve(self.feed.manifest_path, Route(body=self.manifest()))
        self.feed.serve(PACKAGE_PATH, Route(404, b"gone"))
        self.assert_runs_on_untouched(self.start(), [self.feed.manifest_path, PACKAGE_PATH])

    def test_redirect_to_plain_http_is_not_followed(self):
        plain = self.enterContext(PlainServer(INSTALLER))
        self.feed.serve(self.feed.manifest_path, Route(body=self.manifest()))
        self.feed.serve(PACKAGE_PATH, Route(302, headers={"Location": plain.url}))
        self.assert_runs_on_untouched(self.start(), [self.feed.manifest_path, PACKAGE_PATH])
        self.assertEqual(plain.hits, 0, "the download went to a plain-HTTP address")

    def test_quitting_within_10_s_of_the_start_makes_no_request(self):
        # A good release waits on the feed, so any request that slipped out would be seen.
        self.feed.serve(self.feed.manifest_path, Route(body=self.manifest()))
        self.feed.serve(PACKAGE_PATH, Route(body=INSTALLER))
        prog = self.start()
        item = self.watcher.wait_for_item(30)
        chosen = time.monotonic() - self.started
        self.quit_from_tray(prog, item)
        self.assertLess(chosen, 9.0, "Quit came too late to show anything")
        time.sleep(1)  # real time: a request sent on the way out would have arrived
        self.assertEqual(self.feed.requested_paths(), [])
        self.assertFalse(self.marker.exists(), "an installer ran")


class PlainServer:
    """A plain-HTTP server on a free loopback port that serves one body and counts requests."""

    def __init__(self, body):
        self.body = body
        self.hits = 0

    def __enter__(self):
        outer = self

        class Handler(BaseHTTPRequestHandler):
            def do_GET(self):
                outer.hits += 1
                self.send_response(200)
                self.send_header("Content-Length", str(len(outer.body)))
                self.end_headers()
                self.wfile.write(outer.body)

            def log_message(self, *args):
                pass

        self._server = ThreadingHTTPServer(("127.0.0.1", 0), Handler)
        self.url = f"http://127.0.0.1:{self._server.server_address[1]}/harrowmint-0.1.14.run"
        threading.Thread(target=self._server.serve_forever, daemon=True).start()
        return self

    def __exit__(self, *exc):
        self._server.shutdown()
        self._server.server_close()
        return False


if __name__ == "__main__":
    unittest.main()
