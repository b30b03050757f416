#!/usr/bin/env bash
# Writes a scenario of N gestures on a phone with the package and its default settings: single
# taps, double taps and holds in turn, one every STEP seconds (8.64 by default, so that 10,000 of
# them fill a day). It has no expectations: it is input for measuring whole runs, such as
#
#   scripts/day-scenario.sh 100000 >day.scn && tactora-sim day.scn --quiet
#
# Usage: scripts/day-scenario.sh N [STEP]
set -euo pipefail
n=${1:?usage: day-scenario.sh N [STEP]}
step=${2:-8.64}
awk -v n="$n" -v step="$step" 'BEGIN {
  step_ms = int(step * 1000 + 0.5)
  print "# " n " gestures, " step " s apart: single tap, double tap, hold in turn"
  print "boot"
  for (i = 0; i < n; i++) {
    t = 1000 + i * step_ms   # milliseconds, so that every time is written exactly
    kind = i % 3
    printf "at %d.%03d finger down\n", t / 1000, t % 1000
    if (kind == 0) {
      printf "at %d.%03d finger up\n", (t + 100) / 1000, (t + 100) % 1000
    } else if (kind == 1) {
      printf "at %d.%03d finger up\n", (t + 100) / 1000, (t + 100) % 1000
      printf "at %d.%03d finger down\n", (t + 200) / 1000, (t + 200) % 1000
      printf "at %d.%03d finger up\n", (t + 300) / 1000, (t + 300) % 1000
    } else {
      printf "at %d.%03d finger up\n", (t + 1000) / 1000, (t + 1000) % 1000
    }
  }
}'
