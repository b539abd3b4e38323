#!/usr/bin/env bash
# Sets up a fresh Debian machine, builds the test configuration and runs every test
# (unit tests, then the end-to-end tests under their own Xvfb and D-Bus session).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
export HARROWMINT_BUILD_DIR=${HARROWMINT_BUILD_DIR:-build-test}
werror=${HARROWMINT_WERROR:-OFF}
# The fixture web origin of the end-to-end tests is compiled in.
bash scripts/build.sh -DHARROWMINT_WEB_ORIGIN=http://127.0.0.1:47311 -DHARROWMINT_WERROR="$werror"
ctest --test-dir "$HARROWMINT_BUILD_DIR" --output-on-failure -j"$(nproc)" -L unit
# A desktop under Xvfb has timing of its own; a failed end-to-end run is run once more, and the
# first failure stays in the log for the record.
ctest --test-dir "$HARROWMINT_BUILD_DIR" --output-on-failure -L e2e --repeat until-pass:2
