#!/usr/bin/env bash
# Everything that runs instrumented; any finding fails.
# First, at once: the unit tests built with AddressSanitizer + UndefinedBehaviorSanitizer (with
# the program beside them) and with ThreadSanitizer, half the cores each, and the short fuzzing
# round (scripts/fuzz.sh --ci). Then, alone on the machine so that its timing is the program's:
# the end-to-end tests against the ASan + UBSan program.
# Build dirs: $HARROWMINT_BUILD_DIR-asan, -tsan and -fuzz (build-test-* by default).
# The ASan program's fixture origin and update feed listen on $HARROWMINT_E2E_ASAN_PORT and
# $HARROWMINT_E2E_ASAN_FEED_PORT (47313, 47314), apart from the plain build's.
set -euo pipefail
cd "$(dirname "$0")/.."
base=${HARROWMINT_BUILD_DIR:-build-test}
werror=${HARROWMINT_WERROR:-OFF}
jobs=${HARROWMINT_SANITIZE_JOBS:-$(($(nproc) / 2))}
[ "$jobs" -ge 1 ] || jobs=1
web_port=${HARROWMINT_E2E_ASAN_PORT:-47313}
feed_port=${HARROWMINT_E2E_ASAN_FEED_PORT:-47314}
supp=$PWD/tests/sanitizers

export ASAN_OPTIONS="halt_on_error=1:abort_on_error=1:detect_leaks=1:detect_stack_use_after_return=1:check_initialization_order=1:strict_init_order=1:suppressions=$supp/asan.supp"
export LSAN_OPTIONS="suppressions=$supp/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="halt_on_error=1:abort_on_error=1:print_stacktrace=1:suppressions=$supp/ubsan.supp"
export TSAN_OPTIONS="halt_on_error=1:abort_on_error=1:second_deadlock_stack=1:suppressions=$supp/tsan.supp"

# The update feed's keys are the plain build's when it made them (scripts/test.sh does).
feed_dir="$PWD/$base/update-test-feed"
bash scripts/make-update-test-keys.sh "$feed_dir"

# variant <name> <sanitizers> <build target>... : configure, build, run the unit tests.
variant() {
  local name=$1 sanitize=$2
  shift 2
  local -n extra="${name}_configure"
  local dir="$base-$name"
  local log="$dir/test-sanitizers.log"
  mkdir -p "$dir"
  {
    generator=()
    command -v ninja >/dev/null && generator=(-G Ninja)
    [ -f "$dir/CMakeCache.txt" ] || cmake -S . -B "$dir" "${generator[@]}"
    cmake -S . -B "$dir" -DHARROWMINT_BUILD_TESTS=ON -DHARROWMINT_SANITIZE="$sanitize" \
      -DHARROWMINT_WERROR="$werror" "${extra[@]}"
    cmake --build "$dir" -j"$jobs" "$@"
    # The format check is not a sanitizer matter; it ran in the plain build.
    ctest --test-dir "$dir" --output-on-failure -j"$jobs" -L unit -E '^format$'
  } >"$log" 2>&1
}

# The ASan build is also the program the end-to-end tests drive: its own fixture origin and feed.
asan_configure=(-DHARROWMINT_WEB_ORIGIN="http://127.0.0.1:$web_port"
  -DHARROWMINT_UPDATE_ENDPOINT="https://127.0.0.1:$feed_port/latest.json"
  -DHARROWMINT_UPDATE_PUBKEY="$(base64 -w0 "$feed_dir/minisign.pub")"
  -DHARROWMINT_UPDATE_CA_FILE="$feed_dir/ca.pem")
tsan_configure=()

start=$SECONDS
variant asan address,undefined &
asan=$!
variant tsan thread --target hm_unit_tests &
tsan=$!
mkdir -p "$base-fuzz"
HARROWMINT_FUZZ_DIR="$base-fuzz" HARROWMINT_FUZZ_JOBS=2 bash scripts/fuzz.sh --ci \
  >"$base-fuzz/fuzz-ci.log" 2>&1 &
fuzz=$!
status=0
for v in asan:$asan tsan:$tsan; do
  if wait "${v#*:}"; then
    echo "sanitizers: ${v%%:*} unit tests passed"
  else
    status=1
    echo "sanitizers: ${v%%:*} FAILED; log follows"
    cat "$base-${v%%:*}/test-sanitizers.log"
  fi
done
if wait $fuzz; then
  grep -E '^fuzz: ' "$base-fuzz/fuzz-ci.log"
else
  status=1
  echo "fuzzing round FAILED; log follows"
  cat "$base-fuzz/fuzz-ci.log"
fi
echo "sanitizers: builds, unit tests and fuzzing round: $((SECONDS - start)) s"
[ $status -eq 0 ] || exit $status

# A timing flake gets one more run, as in the plain build; a sanitizer report in any run fails,
# even when the repeat passed.
start=$SECONDS
log="$base-asan/test-e2e.log"
e2e=0
ctest --test-dir "$base-asan" --output-on-failure -L e2e --repeat until-pass:2 >"$log" 2>&1 ||
  e2e=$?
if grep -qE 'wrote a sanitizer report|ERROR: (Address|Leak)Sanitizer|[0-9]+:[0-9]+: runtime error: ' "$log"; then
  echo "sanitizers: the ASan program's end-to-end run has a sanitizer report"
  e2e=1
fi
if [ $e2e -ne 0 ]; then
  cat "$log"
  echo "sanitizers: end-to-end tests against the ASan program FAILED"
  exit 1
fi
grep -E '^(100% tests passed|Total Test time)' "$log" || true
echo "sanitizers: end-to-end tests against the ASan program passed: $((SECONDS - start)) s"
