#!/usr/bin/env bash
# Sets up a fresh Debian machine, builds the test configuration and runs every test
# (unit tests, then the end-to-end tests under their own Xvfb and D-Bus session, then the unit
# tests again in the sanitizer builds).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
export HARROWMINT_BUILD_DIR=${HARROWMINT_BUILD_DIR:-build-test}
werror=${HARROWMINT_WERROR:-OFF}
# The fixture web origin of the end-to-end tests is compiled in, and so is the update feed:
# an HTTPS address on loopback, a key pair and a certificate authority made for this build.
feed_dir="$PWD/$HARROWMINT_BUILD_DIR/update-test-feed"
feed_port=${HARROWMINT_E2E_FEED_PORT:-47312}
bash scripts/make-update-test-keys.sh "$feed_dir"
bash scripts/build.sh -DHARROWMINT_WEB_ORIGIN=http://127.0.0.1:47311 -DHARROWMINT_WERROR="$werror" \
  -DHARROWMINT_UPDATE_ENDPOINT="https://127.0.0.1:$feed_port/latest.json" \
  -DHARROWMINT_UPDATE_PUBKEY="$(base64 -w0 "$feed_dir/minisign.pub")" \
  -DHARROWMINT_UPDATE_CA_FILE="$feed_dir/ca.pem"
ctest --test-dir "$HARROWMINT_BUILD_DIR" --output-on-failure -j"$(nproc)" -L unit
# A desktop under Xvfb has timing of its own; a failed end-to-end run is run once more, and the
# first failure stays in the log for the record.
ctest --test-dir "$HARROWMINT_BUILD_DIR" --output-on-failure -L e2e --repeat until-pass:2
# The unit tests once more under AddressSanitizer + UndefinedBehaviorSanitizer and under
# ThreadSanitizer.
bash scripts/test-sanitizers.sh
