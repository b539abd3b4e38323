#!/usr/bin/env bash
# Everything that runs instrumented; any finding fails.
# Usage: scripts/test-sanitizers.sh [stage...]; every stage in this order when none is given:
#   asan-build  the unit tests with AddressSanitizer + UndefinedBehaviorSanitizer, with the program
#               and the contract binaries that the end-to-end tests drive;
#   tsan-build  the unit tests with ThreadSanitizer;
#   fuzz-build  the fuzz targets (scripts/fuzz.sh --ci-build);
#   unit        at once: the unit tests of both builds and the short fuzzing round (fuzz.sh --ci);
#   e2e         the end-to-end tests against the ASan + UBSan program.
# Each build uses every core. Instrumented builds compile at -O1 with line tables only (-g1),
# enough for a report's stack. scripts/test.sh runs the stages beside its own end-to-end tests.
# Build dirs: $HARROWMINT_BUILD_DIR-asan, -tsan and -fuzz (build-test-* by default).
# The ASan program's fixture origin and update feed listen on $HARROWMINT_E2E_ASAN_PORT and
# $HARROWMINT_E2E_ASAN_FEED_PORT (47313, 47314), apart from the plain build's.
set -euo pipefail
cd "$(dirname "$0")/.."
stages=("$@")
[ ${#stages[@]} -gt 0 ] || stages=(asan-build tsan-build fuzz-build unit e2e)
for stage in "${stages[@]}"; do
  case "$stage" in
    asan-build | tsan-build | fuzz-build | unit | e2e) ;;
    *) echo "usage: $0 [asan-build|tsan-build|fuzz-build|unit|e2e]..." >&2 && exit 2 ;;
  esac
done
base=${HARROWMINT_BUILD_DIR:-build-test}
werror=${HARROWMINT_WERROR:-OFF}
jobs=${HARROWMINT_SANITIZE_JOBS:-$(nproc)}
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

# The ASan build is also the program the end-to-end tests drive: its own fixture origin and feed.
asan_configure=(-DHARROWMINT_WEB_ORIGIN="http://127.0.0.1:$web_port"
  -DHARROWMINT_UPDATE_ENDPOINT="https://127.0.0.1:$feed_port/latest.json"
  -DHARROWMINT_UPDATE_PUBKEY="$(base64 -w0 "$feed_dir/minisign.pub")"
  -DHARROWMINT_UPDATE_CA_FILE="$feed_dir/ca.pem")
tsan_configure=()
flags="-O1 -g1 -DNDEBUG"

# build_variant <name> <sanitizers> <build target>...: configure and build, log in the build dir.
build_variant() {
  local name=$1 sanitize=$2
  shift 2
  local -n extra="${name}_configure"
  local dir="$base-$name"
  mkdir -p "$dir"
  local start=$SECONDS
  local generator=()
  command -v ninja >/dev/null && generator=(-G Ninja)
  # A chain, not set -e: that is off inside the condition.
  if ! {
    { [ -f "$dir/CMakeCache.txt" ] || cmake -S . -B "$dir" "${generator[@]}"; } &&
      cmake -S . -B "$dir" -DHARROWMINT_BUILD_TESTS=ON -DHARROWMINT_SANITIZE="$sanitize" \
        -DHARROWMINT_WERROR="$werror" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="$flags" -DCMAKE_C_FLAGS_RELWITHDEBINFO="$flags" \
        "${extra[@]}" &&
      cmake --build "$dir" -j"$jobs" "$@"
  } >"$dir/build.log" 2>&1; then
    cat "$dir/build.log"
    echo "sanitizers: the $name build FAILED"
    return 1
  fi
  echo "sanitizers: $name build took $((SECONDS - start)) s"
}

# unit_tests <name>: the unit tests of a built variant, log in the build dir.
unit_tests() {
  local dir="$base-$1"
  # The format check is not a sanitizer matter; it ran in the plain build.
  ctest --test-dir "$dir" --output-on-failure -j"$jobs" -L unit -E '^format$' \
    >"$dir/test-sanitizers.log" 2>&1
}

# The end-to-end files run at once when each has a network namespace of its own (as root).
e2e_jobs=${HARROWMINT_E2E_JOBS:-$(($(nproc) / 2))}
[ "$e2e_jobs" -ge 1 ] || e2e_jobs=1
# A file of the instrumented program's per three cores (one below six): two at once beside the
# TSan build on six cores pass, in about half the time of one at a time; four at once on eight
# cores once left every capture press of one file unanswered.
asan_e2e_jobs=${HARROWMINT_E2E_ASAN_JOBS:-$(($(nproc) / 3))}
[ "$asan_e2e_jobs" -ge 1 ] || asan_e2e_jobs=1

fuzz_build() {
  local start=$SECONDS
  mkdir -p "$base-fuzz"
  if ! HARROWMINT_FUZZ_DIR="$base-fuzz" HARROWMINT_FUZZ_JOBS="$jobs" bash scripts/fuzz.sh --ci-build \
    >"$base-fuzz/build.log" 2>&1; then
    cat "$base-fuzz/build.log"
    echo "sanitizers: the fuzz build FAILED"
    return 1
  fi
  echo "sanitizers: fuzz build took $((SECONDS - start)) s"
}

unit_and_fuzz() {
  local start=$SECONDS status=0
  unit_tests asan &
  local asan=$!
  unit_tests tsan &
  local tsan=$!
  mkdir -p "$base-fuzz"
  HARROWMINT_FUZZ_DIR="$base-fuzz" HARROWMINT_FUZZ_JOBS="$jobs" bash scripts/fuzz.sh --ci \
    >"$base-fuzz/fuzz-ci.log" 2>&1 &
  local fuzz=$!
  for v in asan:$asan tsan:$tsan; do
    local name=${v%%:*}
    if wait "${v#*:}"; then
      echo "sanitizers: $name unit tests passed"
    else
      status=1
      echo "sanitizers: $name unit tests FAILED; log follows"
      cat "$base-$name/test-sanitizers.log"
    fi
    bash scripts/list-skipped.sh "$base-$name" "$name unit"
  done
  if wait $fuzz; then
    grep -E '^fuzz: ' "$base-fuzz/fuzz-ci.log"
  else
    status=1
    echo "fuzzing round FAILED; log follows"
    cat "$base-fuzz/fuzz-ci.log"
  fi
  echo "sanitizers: unit tests and fuzzing round took $((SECONDS - start)) s"
  return $status
}

# A sanitizer report in any run fails, even when its test passed.
asan_e2e() {
  local start=$SECONDS log="$base-asan/test-e2e.log" e2e=0
  ctest --test-dir "$base-asan" --output-on-failure -j"$asan_e2e_jobs" -L e2e >"$log" 2>&1 || e2e=$?
  if grep -qE 'wrote a sanitizer report|ERROR: (Address|Leak)Sanitizer|[0-9]+:[0-9]+: runtime error: ' "$log"; then
    echo "sanitizers: the ASan program's end-to-end run has a sanitizer report"
    e2e=1
  fi
  if [ $e2e -ne 0 ]; then
    cat "$log"
    echo "sanitizers: end-to-end tests against the ASan program FAILED"
    return 1
  fi
  grep -E '^(100% tests passed|Total Test time)|did not run|\(Skipped\)' "$log" || true
  bash scripts/list-skipped.sh "$base-asan" "asan e2e"
  echo "sanitizers: end-to-end tests against the ASan program took $((SECONDS - start)) s"
}

for stage in "${stages[@]}"; do
  case "$stage" in
    asan-build) build_variant asan address,undefined ;;
    tsan-build) build_variant tsan thread --target hm_unit_tests ;;
    fuzz-build) fuzz_build ;;
    unit) unit_and_fuzz ;;
    e2e) asan_e2e ;;
  esac
done
