#!/usr/bin/env bash
# Peak resident memory on long runs of N gestures (single taps, double taps and holds in turn,
# spread evenly over ten virtual days), each with the trace written out (text, to a file) and with
# the trace off:
# - the simulator itself (tactora-memory-run drives the phone directly): peak resident set size,
#   its ratio to the first N's, and the live objects of every process at the end;
# - tactora-sim on the same gestures as a generated scenario file, which it checks whole and then
#   plays as it reads it again (it holds neither the text nor the timeline).
#
#   scripts/memory-bench.sh                      # N = 1000 10000 100000
#   scripts/memory-bench.sh 1000 5000            # other sizes
#   SIM=build/default/cli/tactora-sim scripts/memory-bench.sh   # an already built binary
#
# Not a test: the figures depend on the machine and the build, and nothing here passes or fails.
set -euo pipefail
cd "$(dirname "$0")/.."
sim=${SIM:-build/default/cli/tactora-sim}
run=${RUN:-build/default/bench/tactora-memory-run}
if [[ -z ${SIM:-} ]]; then
  cmake --preset default >/dev/null
  cmake --build --preset default --target tactora-sim tactora-memory-run >/dev/null
fi
sizes=("$@")
if ((${#sizes[@]} == 0)); then sizes=(1000 10000 100000); fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# N gestures over ten virtual days (864000 s) on a phone with the package installed.
generate() {
  bash scripts/day-scenario.sh "$1" "$(awk -v n="$1" 'BEGIN { print 864000 / n }')"
}

# Peak resident set size in KiB of one run.
peak() {
  /usr/bin/time -v "$@" 2>&1 >/dev/null | awk -F': ' '/Maximum resident set size/ { print $2 }'
}

echo "the simulator (tactora-memory-run):"
printf '%8s  %14s  %8s  %14s  %8s  %12s\n' gestures "trace KiB" ratio "quiet KiB" ratio "live objects"
firstT=0 firstQ=0
for n in "${sizes[@]}"; do
  withTrace=$(peak "$run" "$n" "$work/trace-$n.txt")
  rm -f "$work/trace-$n.txt"
  quiet=$(peak "$run" "$n")
  live=$("$run" "$n" | awk 'END { print $NF }')
  if ((firstT == 0)); then firstT=$withTrace firstQ=$quiet; fi
  printf '%8d  %14d  %8s  %14d  %8s  %12s\n' "$n" "$withTrace" \
    "$(awk -v a="$withTrace" -v b="$firstT" 'BEGIN { printf "%.2f", a / b }')" "$quiet" \
    "$(awk -v a="$quiet" -v b="$firstQ" 'BEGIN { printf "%.2f", a / b }')" "$live"
done

echo
echo "tactora-sim on a scenario file of the same gestures:"
printf '%8s  %14s  %14s  %16s  %16s\n' gestures "trace KiB" "quiet KiB" "trace B/gesture" "quiet B/gesture"
prevN=0 prevT=0 prevQ=0
for n in "${sizes[@]}"; do
  scn="$work/gestures-$n.scn"
  generate "$n" >"$scn"
  withTrace=$(peak "$sim" --out "$work/trace-$n.txt" "$scn")
  rm -f "$work/trace-$n.txt"
  quiet=$(peak "$sim" --quiet "$scn")
  if ((prevN > 0)); then
    growT=$(((withTrace - prevT) * 1024 / (n - prevN)))
    growQ=$(((quiet - prevQ) * 1024 / (n - prevN)))
  else
    growT=- growQ=-
  fi
  printf '%8d  %14d  %14d  %16s  %16s\n' "$n" "$withTrace" "$quiet" "$growT" "$growQ"
  prevN=$n prevT=$withTrace prevQ=$quiet
done
