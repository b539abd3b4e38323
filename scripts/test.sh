#!/usr/bin/env bash
# Sets up a fresh Debian machine, builds the test configuration and runs every test: the unit
# tests, the end-to-end tests under their own Xvfb and D-Bus session, and scripts/test-sanitizers.sh
# (the unit tests again under ASan + UBSan and under TSan, a short fuzzing round of every fuzz
# target, and the end-to-end tests once more against the ASan + UBSan program).
# The end-to-end tests wait on a desktop far more than they compute, so the sanitizer builds and
# runs go on beside them at the lowest priority (nice 19), taking only the time they leave: the
# ASan build beside the plain end-to-end tests, the rest beside the ASan program's.
# The fixture origin and update feed listen on $HARROWMINT_E2E_PORT and $HARROWMINT_E2E_FEED_PORT
# (47311, 47312), the ASan program's on $HARROWMINT_E2E_ASAN_PORT and
# $HARROWMINT_E2E_ASAN_FEED_PORT (47313, 47314): set them to run beside another test run.
# $HARROWMINT_E2E_JOBS end-to-end files run at once (half the cores) when each gets a network
# namespace of its own, which needs root.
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

e2e_jobs=${HARROWMINT_E2E_JOBS:-$(($(nproc) / 2))}
[ "$e2e_jobs" -ge 1 ] || e2e_jobs=1
export HARROWMINT_E2E_JOBS=$e2e_jobs

# background <log> <stage>...: sanitizer stages at nice 19 in a session of their own, so that a
# failure here can end them (the trap).
background() {
  local log=$1
  shift
  setsid -w nice -n 19 bash scripts/test-sanitizers.sh "$@" >"$log" 2>&1 &
  # shellcheck disable=SC2064  # this job's id, now
  trap "kill -- -$! 2>/dev/null || true" EXIT
}
# finish <pid> <log> <what>: waits for a background job; its log either way.
finish() {
  local status=0
  wait "$1" || status=$?
  trap - EXIT
  cat "$2"
  if [ $status -ne 0 ]; then
    echo "test: $3 FAILED"
    exit 1
  fi
}

asan_log="$HARROWMINT_BUILD_DIR/sanitizers-asan-build.log"
background "$asan_log" asan-build
asan_build=$!
ctest --test-dir "$HARROWMINT_BUILD_DIR" --output-on-failure -j"$e2e_jobs" -L e2e
bash scripts/list-skipped.sh "$HARROWMINT_BUILD_DIR" e2e
took "end-to-end tests"
finish $asan_build "$asan_log" "the ASan build"
took "the rest of the ASan build"

rest_log="$HARROWMINT_BUILD_DIR/sanitizers-rest.log"
background "$rest_log" tsan-build fuzz-build unit
rest=$!
bash scripts/test-sanitizers.sh e2e
took "end-to-end tests against the ASan program"
finish $rest "$rest_log" "the TSan build, the fuzz build, the sanitizer unit tests or the fuzzing round"
took "the rest of the TSan and fuzz builds, the sanitizer unit tests and the fuzzing round"
echo "test: all passed in $SECONDS s"
