#!/usr/bin/env bash
# Builds the unit tests twice more, with AddressSanitizer + UndefinedBehaviorSanitizer and with
# ThreadSanitizer (in parallel, half the cores each), and runs them; any finding fails.
# Build dirs: $HARROWMINT_BUILD_DIR-asan and -tsan (build-test-* by default).
set -euo pipefail
cd "$(dirname "$0")/.."
base=${HARROWMINT_BUILD_DIR:-build-test}
werror=${HARROWMINT_WERROR:-OFF}
jobs=${HARROWMINT_SANITIZE_JOBS:-$(($(nproc) / 2))}
[ "$jobs" -ge 1 ] || jobs=1
supp=$PWD/tests/sanitizers

export ASAN_OPTIONS="halt_on_error=1:abort_on_error=1:detect_leaks=1:detect_stack_use_after_return=1:check_initialization_order=1:strict_init_order=1:suppressions=$supp/asan.supp"
export LSAN_OPTIONS="suppressions=$supp/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="halt_on_error=1:abort_on_error=1:print_stacktrace=1"
export TSAN_OPTIONS="halt_on_error=1:abort_on_error=1:second_deadlock_stack=1:suppressions=$supp/tsan.supp"

# variant <name> <sanitizers>: configure, build the unit tests, run them.
variant() {
  local dir="$base-$1"
  local log="$dir/test-sanitizers.log"
  mkdir -p "$dir"
  {
    generator=()
    command -v ninja >/dev/null && generator=(-G Ninja)
    [ -f "$dir/CMakeCache.txt" ] || cmake -S . -B "$dir" "${generator[@]}"
    cmake -S . -B "$dir" -DHARROWMINT_BUILD_TESTS=ON -DHARROWMINT_SANITIZE="$2" \
      -DHARROWMINT_WERROR="$werror"
    cmake --build "$dir" -j"$jobs" --target hm_unit_tests
    # The format check is not a sanitizer matter; it ran in the plain build.
    ctest --test-dir "$dir" --output-on-failure -j"$jobs" -L unit -E '^format$'
  } >"$log" 2>&1
}

start=$SECONDS
variant asan address,undefined &
asan=$!
variant tsan thread &
tsan=$!
status=0
for v in asan:$asan tsan:$tsan; do
  if wait "${v#*:}"; then
    echo "sanitizers: ${v%%:*} passed"
  else
    status=1
    echo "sanitizers: ${v%%:*} FAILED; log follows"
    cat "$base-${v%%:*}/test-sanitizers.log"
  fi
done
echo "sanitizers: $((SECONDS - start)) s"
exit $status
