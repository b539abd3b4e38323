#!/usr/bin/env bash
# Names every test that the last ctest run in a build directory skipped, with the reason given:
# GoogleTest's GTEST_SKIP and the end-to-end files' skips (ctest itself names an entry that did
# not run).
# Usage: scripts/list-skipped.sh <build dir> [label for the lines]
set -euo pipefail
log="$1/Testing/Temporary/LastTest.log"
label=${2:-$1}
[ -f "$log" ] || exit 0
awk -v label="$label" '
  # GoogleTest: "file:line: Skipped", the message, then "[  SKIPPED ] Suite.Name (N ms)".
  / Skipped$/ { reason = ""; getline; reason = $0; next }
  /^\[  SKIPPED \] .* \([0-9]+ ms\)$/ {
    name = $0; sub(/^\[  SKIPPED \] /, "", name); sub(/ \([0-9]+ ms\)$/, "", name)
    print label ": skipped " name (reason != "" ? ": " reason : ""); reason = ""; next
  }
  /^e2e: skipped / { line = $0; sub(/^e2e: /, "", line); print label ": " line; next }
' "$log" | sort -u
