#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for a while, starting from its corpus in
# tests/fuzz/corpus/<target>/. Usage: scripts/fuzz.sh [seconds per target, default 20] [target...]
# A finding stops the run with the crashing input in $HARROWMINT_FUZZ_DIR/findings/.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-20}
shift || true
build_dir=${HARROWMINT_FUZZ_DIR:-build-fuzz}
jobs=${HARROWMINT_FUZZ_JOBS:-4}
generator=()
command -v ninja >/dev/null && generator=(-G Ninja)
if [ ! -f "$build_dir/CMakeCache.txt" ]; then
  CC=clang CXX=clang++ cmake -S . -B "$build_dir" "${generator[@]}" -DHARROWMINT_FUZZ=ON \
    -DHARROWMINT_BUILD_TESTS=OFF -DHARROWMINT_WERROR=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo
fi
cmake --build "$build_dir" -j"$jobs" --target hm_fuzz_targets
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for dir in tests/fuzz/corpus/*/; do targets+=("$(basename "$dir")"); done
fi
mkdir -p "$build_dir/findings"
# Targets that write files do so in a scratch directory, on tmpfs when there is one.
scratch_base=/tmp
[ -d /dev/shm ] && [ -w /dev/shm ] && scratch_base=/dev/shm
TMPDIR=$(mktemp -d "$scratch_base/hm-fuzz.XXXXXX")
export TMPDIR
trap 'rm -rf "$TMPDIR"' EXIT
for target in "${targets[@]}"; do
  echo "== $target: ${seconds}s"
  # New inputs go to a scratch corpus beside the build, so the tree's seeds stay as written.
  work="$build_dir/corpus/$target"
  mkdir -p "$work"
  log="$build_dir/$target.log"
  # An input takes milliseconds; a minute without an answer is a hang, not a busy machine.
  status=0
  "$build_dir/tests/fuzz/$target" "$work" "tests/fuzz/corpus/$target" \
    -max_total_time="$seconds" -timeout=60 -rss_limit_mb=2048 -max_len=65536 \
    -artifact_prefix="$build_dir/findings/$target-" -print_final_stats=1 >"$log" 2>&1 || status=$?
  grep -E '^stat::number_of_executed_units' "$log" || true
  if [ "$status" -ne 0 ]; then
    tail -n 60 "$log"
    echo "fuzz target $target found a fault (exit $status); the input is in $build_dir/findings/"
    exit 1
  fi
done
