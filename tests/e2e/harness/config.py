"""Constants shared by the e2e harness and tests/e2e/CMakeLists.txt."""
import os

# CMake reads this line; the e2e build's web origin must use the same port.
DEFAULT_PORT = 47311

PORT = int(os.environ.get("HARROWMINT_E2E_PORT", DEFAULT_PORT))
HOST = "127.0.0.1"
# A second loopback address gives a page of another origin on the same port.
OTHER_HOST = "127.0.0.2"
WEB_ORIGIN = f"http://{HOST}:{PORT}"
LOCAL_ORIGIN = "harrowmint://localhost"
APP_ID = "com.harrowmint.app"
BINARY_NAME = "harrowmint-desktop"
BINARY_ENV = "HARROWMINT_E2E_BINARY"
# Set to keep each session's temp dir (logs, screenshots) after the test.
KEEP_ENV = "HARROWMINT_E2E_KEEP"
# Sanitizer builds run slower: every harness deadline is multiplied by this factor.
TIMEOUT_SCALE = float(os.environ.get("HARROWMINT_E2E_TIMEOUT_SCALE", "1"))
# An instrumented program: its allocator holds freed memory back on purpose.
SANITIZED = os.environ.get("HARROWMINT_E2E_SANITIZED") == "1"
