#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for a while, starting from its corpus in
# tests/fuzz/corpus/<target>/. Usage: scripts/fuzz.sh [seconds per target, default 20] [target...]
# A finding stops the run with the crashing input in $HARROWMINT_FUZZ_DIR/findings/.
#
# scripts/fuzz.sh --ci [target...]: the short round the test command runs. Every seed is replayed,
# then each target makes $HARROWMINT_FUZZ_RUNS (default 20000) inputs from a fixed seed, all
# targets at once. No clock decides how far a run gets, so a round gives the same result on any
# machine; a failure is a fault in the readers, not bad luck.
# scripts/fuzz.sh --ci-build: only builds what --ci runs (the test command builds ahead).
set -euo pipefail
cd "$(dirname "$0")/.."
start=$SECONDS
ci=0
build_only=0
case "${1:-}" in
  --ci) ci=1 && shift ;;
  --ci-build) ci=1 && build_only=1 && shift ;;
esac
seconds=20
if [ $ci -eq 0 ] && [ $# -gt 0 ]; then
  seconds=$1
  shift
fi
build_dir=${HARROWMINT_FUZZ_DIR:-build-fuzz}
jobs=${HARROWMINT_FUZZ_JOBS:-4}
runs=${HARROWMINT_FUZZ_RUNS:-20000}
werror=ON
flags=()
if [ $ci -eq 1 ]; then
  werror=${HARROWMINT_WERROR:-OFF}
  # The round's inputs are few: a cheaper compile matters more than speed per input.
  flags=(-DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG")
fi
generator=()
command -v ninja >/dev/null && generator=(-G Ninja)
if [ ! -f "$build_dir/CMakeCache.txt" ]; then
  CC=clang CXX=clang++ cmake -S . -B "$build_dir" "${generator[@]}" -DHARROWMINT_FUZZ=ON \
    -DHARROWMINT_BUILD_TESTS=OFF -DHARROWMINT_WERROR="$werror" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    "${flags[@]}"
fi
cmake --build "$build_dir" -j"$jobs" --target hm_fuzz_targets
[ $build_only -eq 0 ] || exit 0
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
# An input takes milliseconds; a minute without an answer is a hang, not a busy machine.
limits=(-timeout=60 -rss_limit_mb=2048 -max_len=65536)

# ci_round <target>: replays the seeds one by one, then a fixed-seed run into an empty corpus.
ci_round() {
  local target=$1 bin="$build_dir/tests/fuzz/$1" seeds="tests/fuzz/corpus/$1"
  local work="$build_dir/ci-corpus/$target" log="$build_dir/$target.ci.log"
  rm -rf "$work"
  mkdir -p "$work"
  {
    "$bin" "${limits[@]}" "$seeds"/* &&
      "$bin" "$work" "$seeds" -seed=1 -runs="$runs" "${limits[@]}" \
        -artifact_prefix="$build_dir/findings/$target-" -print_final_stats=1
  } >"$log" 2>&1
}

if [ $ci -eq 1 ]; then
  pids=()
  for target in "${targets[@]}"; do
    ci_round "$target" &
    pids+=($!)
  done
  status=0
  for i in "${!targets[@]}"; do
    target=${targets[$i]}
    if wait "${pids[$i]}"; then
      echo "fuzz: $target passed ($(grep -E '^stat::number_of_executed_units' \
        "$build_dir/$target.ci.log" | grep -oE '[0-9]+$') inputs)"
    else
      status=1
      tail -n 60 "$build_dir/$target.ci.log"
      echo "fuzz: $target FAILED; the input is in $build_dir/findings/ or is a seed"
    fi
  done
  echo "fuzz: $((SECONDS - start)) s, build included"
  exit $status
fi

for target in "${targets[@]}"; do
  echo "== $target: ${seconds}s"
  # New inputs go to a scratch corpus beside the build, so the tree's seeds stay as written.
  work="$build_dir/corpus/$target"
  mkdir -p "$work"
  log="$build_dir/$target.log"
  status=0
  "$build_dir/tests/fuzz/$target" "$work" "tests/fuzz/corpus/$target" \
    -max_total_time="$seconds" "${limits[@]}" \
    -artifact_prefix="$build_dir/findings/$target-" -print_final_stats=1 >"$log" 2>&1 || status=$?
  grep -E '^stat::number_of_executed_units' "$log" || true
  if [ "$status" -ne 0 ]; then
    tail -n 60 "$log"
    echo "fuzz target $target found a fault (exit $status); the input is in $build_dir/findings/"
    exit 1
  fi
done
