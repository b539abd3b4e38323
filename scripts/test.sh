#!/usr/bin/env bash
# Sets up a fresh Debian machine, builds the test configuration and runs every test: unit tests,
# then the end-to-end tests under their own Xvfb and D-Bus session, then scripts/test-sanitizers.sh
# (the unit tests again under ASan + UBSan and under TSan, a short fuzzing round of every fuzz
# target, and the end-to-end tests once more against the ASan + UBSan program).
# The sanitizer builds compile at the lowest priority while the end-to-end tests run: those wait
# on a desktop far more than they compute, and a compiler at nice 19 takes only what they leave.
# The fixture origin and update feed listen on $HARROWMINT_E2E_PORT and $HARROWMINT_E2E_FEED_PORT
# (47311, 47312), the ASan program's on $HARROWMINT_E2E_ASAN_PORT and
# $HARROWMINT_E2E_ASAN_FEED_PORT (47313, 47314): set them to run beside another test run.
set -euo pipefail
cd "$(dirname "$0")/.."
# Each phase's duration goes to the log, to keep an eye on the CI time limit.
mark=$SECONDS
took() {
  echo "test: $1 took $((SECONDS - mark)) s"
  mark=$SECONDS
}
bash scripts/install-deps.sh
took "setup"
export HARROWMINT_BUILD_DIR=${HARROWMINT_BUILD_DIR:-build-test}
werror=${HARROWMINT_WERROR:-OFF}
# The fixture web origin of the end-to-end tests is compiled in, and so is the update feed:
# an HTTPS address on loopback, a key pair and a certificate authority made for this build.
feed_dir="$PWD/$HARROWMINT_BUILD_DIR/update-test-feed"
web_port=${HARROWMINT_E2E_PORT:-47311}
feed_port=${HARROWMINT_E2E_FEED_PORT:-47312}
bash scripts/make-update-test-keys.sh "$feed_dir"
# Optimised as released; line tables only (-g1): enough for a stack, a third less to compile.
bash scripts/build.sh -DHARROWMINT_WEB_ORIGIN="http://127.0.0.1:$web_port" -DHARROWMINT_WERROR="$werror" \
  -DHARROWMINT_UPDATE_ENDPOINT="https://127.0.0.1:$feed_port/latest.json" \
  -DHARROWMINT_UPDATE_PUBKEY="$(base64 -w0 "$feed_dir/minisign.pub")" \
  -DHARROWMINT_UPDATE_CA_FILE="$feed_dir/ca.pem" \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG" \
  -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG"
took "build"
ctest --test-dir "$HARROWMINT_BUILD_DIR" --output-on-failure -j"$(nproc)" -L unit
bash scripts/list-skipped.sh "$HARROWMINT_BUILD_DIR" unit
took "unit tests"

# The sanitizer builds, in a session of their own so that a failure here can end them.
sanitizer_log="$HARROWMINT_BUILD_DIR/sanitizer-builds.log"
setsid -w nice -n 19 bash scripts/test-sanitizers.sh build >"$sanitizer_log" 2>&1 &
builds=$!
trap 'kill -- -$builds 2>/dev/null || true' EXIT
ctest --test-dir "$HARROWMINT_BUILD_DIR" --output-on-failure -L e2e
bash scripts/list-skipped.sh "$HARROWMINT_BUILD_DIR" e2e
took "end-to-end tests"
if ! wait $builds; then
  cat "$sanitizer_log"
  echo "test: sanitizer builds FAILED"
  exit 1
fi
trap - EXIT
cat "$sanitizer_log"
took "sanitizer builds (after the end-to-end tests)"
bash scripts/test-sanitizers.sh run
took "sanitizer runs"
echo "test: all passed in $SECONDS s"
