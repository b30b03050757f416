#!/usr/bin/env bash
# Peak resident memory of tactora-sim on long runs: a generated scenario of N gestures (single
# taps, double taps and holds in turn, spread evenly over ten virtual days) runs once with its
# trace written out (text, to a file) and once with the trace off (--quiet), for each N. Prints
# the peak resident set size of each run and the growth per gesture between consecutive Ns.
#
#   scripts/memory-bench.sh                      # N = 1000 10000 100000
#   scripts/memory-bench.sh 1000 5000            # other sizes
#   SIM=build/default/cli/tactora-sim scripts/memory-bench.sh   # an already built binary
#
# Not a test: the figures depend on the machine and the build, and nothing here passes or fails.
set -euo pipefail
cd "$(dirname "$0")/.."
sim=${SIM:-build/default/cli/tactora-sim}
if [[ -z ${SIM:-} ]]; then
  cmake --preset default >/dev/null
  cmake --build --preset default --target tactora-sim >/dev/null
fi
sizes=("$@")
if ((${#sizes[@]} == 0)); then sizes=(1000 10000 100000); fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# N gestures over ten virtual days (864000 s) on an iOS 9 phone with the package installed.
generate() {
  awk -v n="$1" 'BEGIN {
    print "device version 9.3.5 model iPhone7,2 screen 375x667 passcode off"
    print "boot"
    step = 864000 / n
    for (i = 0; i < n; i++) {
      t = 1 + i * step
      kind = i % 3
      printf "at %.3f finger down\n", t
      if (kind == 0) {
        printf "at %.3f finger up\n", t + 0.1
      } else if (kind == 1) {
        printf "at %.3f finger up\n", t + 0.1
        printf "at %.3f finger down\n", t + 0.2
        printf "at %.3f finger up\n", t + 0.25
      } else {
        printf "at %.3f finger up\n", t + 0.8
      }
    }
    printf "run %.3f\n", 2 + n * step
  }'
}

# Peak resident set size in KiB of one run.
peak() {
  /usr/bin/time -v "$@" 2>&1 >/dev/null | awk -F': ' '/Maximum resident set size/ { print $2 }'
}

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
