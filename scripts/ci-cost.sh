#!/usr/bin/env bash
# Measures what CI costs: clones the repository's committed state afresh (no build folder, as CI
# starts) and runs each step of .ci/run in turn with no compiler cache, printing each step's CPU
# time (user + system) and wall time, then the total. A measurement, not a test.
#
#   scripts/ci-cost.sh            # every step
#   scripts/ci-cost.sh DIR        # the clone goes into DIR (default: a new temporary folder)
set -euo pipefail
cd "$(dirname "$0")/.."
source=$PWD
work=${1:-$(mktemp -d)}
rm -rf "$work/clone"
git clone -q "$source" "$work/clone"
cd "$work/clone"
: >"$work/times"
grep -E '^bash scripts/' .ci/run | while read -r step; do
  # shellcheck disable=SC2086
  env -u CMAKE_CXX_COMPILER_LAUNCHER -u CMAKE_C_COMPILER_LAUNCHER -u CCACHE_DIR CI=true \
    /usr/bin/time -a -o "$work/times" -f "%U %S %e $step" $step </dev/null >>"$work/steps.log" 2>&1 ||
    { echo "ci-cost: $step failed; see $work/steps.log" >&2; exit 1; }
done
awk '{ cpu = $1 + $2; total += cpu; $1 = $1; printf "%6.1f CPU-min %6.1f min wall  %s\n", cpu / 60, $3 / 60, substr($0, index($0, $4)) }
     END { printf "%6.1f CPU-min in all, on %d cores\n", total / 60, '"$(nproc)"' }' "$work/times"
