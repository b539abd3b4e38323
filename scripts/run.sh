#!/usr/bin/env bash
# Sets up a fresh Debian machine, builds the program and starts it. Needs a display; on a
# headless machine run it as: xvfb-run -a dbus-run-session bash scripts/run.sh
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
# Configured once; later runs only bring the build up to date.
if [ -f build/CMakeCache.txt ]; then
  cmake --build build -j"$(nproc)"
else
  bash scripts/build.sh -DHARROWMINT_BUILD_TESTS=OFF
fi
if [ -z "${DISPLAY:-}" ]; then
  echo "No display: start it from a desktop session, or with 'xvfb-run -a dbus-run-session bash scripts/run.sh'." >&2
  exit 1
fi
exec build/src/harrowmint-desktop "$@"
