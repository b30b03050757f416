#!/usr/bin/env bash
# Measures what a user feels, each figure as a ratio taken in one run so that a busy machine
# changes it little: a whole run per gesture in cached message sends, the peak memory of a long
# run against a short one, a boot against /bin/true, and the soak's streams per CPU-minute.
# A measurement, not a test: nothing in it passes or fails.
#
#   scripts/measure.sh              # 10^4 and 10^5 gestures
#   N=100000 scripts/measure.sh     # the whole-run rows at another size (the memory row stays
#                                   # 10^5 against 10^4: a day of 10^6 is past the longest run)
#   SIM=... BENCH=... SOAK=... scripts/measure.sh   # other builds, not rebuilt
#
# hyperfine (Debian package) is installed when missing; only this script needs it.
set -euo pipefail
cd "$(dirname "$0")/.."
sim=${SIM:-build/default/cli/tactora-sim}
bench=${BENCH:-build/default/bench/tactora_bench}
soak=${SOAK:-build/default/soak/tactora-soak}
n=${N:-10000}
if [[ -z ${SIM:-} ]]; then
  cmake --preset default >/dev/null
  cmake --build --preset default --target tactora-sim tactora_bench tactora-soak >/dev/null
fi
command -v hyperfine >/dev/null || INSTALL_MISSING_WHO=measure bash scripts/install-missing.sh hyperfine
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# A day of gestures: single taps, double taps and holds in turn, 8.64 s apart (10^4 fill a day).
day() {
  bash scripts/day-scenario.sh "$1"
}

# CPU seconds (user + system) of a command.
cpu() {
  /usr/bin/time -f '%U %S' -o "$work/time" "$@" >/dev/null 2>&1
  awk '{ print $1 + $2 }' "$work/time"
}
peak() {
  /usr/bin/time -f '%M' -o "$work/time" "$@" >/dev/null 2>&1
  cat "$work/time"
}

# The cost of one cached message send, the unit of the per-gesture rows.
send_ns=$("$bench" --benchmark_filter='^BM_CachedMessageSend$' --benchmark_repetitions=5 \
  --benchmark_enable_random_interleaving=true --benchmark_report_aggregates_only=true \
  --benchmark_format=csv 2>/dev/null | awk -F, '$1 ~ /_median"?$/ { print $4 }')
echo "a cached message send: ${send_ns} ns (median of 5)"

day "$n" >"$work/day.scn"
printf '%-48s %12s\n' "whole run, $n gestures" "sends/gesture"
for variant in "--quiet" "--out $work/trace.txt" "--trace jsonl --out $work/trace.jsonl"; do
  # shellcheck disable=SC2086
  s=$(cpu "$sim" "$work/day.scn" $variant)
  printf '%-48s %12.0f\n' "tactora-sim day.scn $variant" \
    "$(awk -v s="$s" -v n="$n" -v c="$send_ns" 'BEGIN { print s * 1e9 / n / c }')"
done

day 10000 >"$work/day4.scn"
day 100000 >"$work/day5.scn"
small=$(peak "$sim" "$work/day4.scn" --quiet)
large=$(peak "$sim" "$work/day5.scn" --quiet)
printf 'peak memory, %d gestures against %d: %.2fx (%d KiB against %d KiB)\n' 100000 10000 \
  "$(awk -v a="$large" -v b="$small" 'BEGIN { print a / b }')" "$large" "$small"

printf 'device version 9.3.5 model iPhone7,2 screen 375x667 passcode off\nboot\nrun 1\n' >"$work/boot.scn"
# The same boot into a folder the user keeps (--root) writes the package durably, as every boot
# did before; the row shows what skipping those flushes saves.
hyperfine -N --warmup 3 --min-runs 30 --export-json "$work/boot.json" \
  "$sim $work/boot.scn --quiet" "/bin/true" \
  --prepare "rm -rf $work/kept" "$sim $work/boot.scn --quiet --root $work/kept" >/dev/null 2>&1
python3 - "$work/boot.json" <<'EOF'
import json, sys
r = json.load(open(sys.argv[1]))["results"]
cpu = [x["user"] + x["system"] for x in r]
print(f"boot and run 1 against /bin/true: {r[0]['mean'] / r[1]['mean']:.1f}x wall, "
      f"{cpu[0] / cpu[1]:.1f}x CPU ({r[0]['mean'] * 1e3:.1f} ms against {r[1]['mean'] * 1e3:.2f} ms)")
print(f"the same boot into a kept --root (durable): {r[2]['mean'] / r[0]['mean']:.2f}x its wall time")
EOF

streams=2000
s=$(cpu "$soak" --streams "$streams")
printf 'soak: %.0f streams per CPU-minute\n' "$(awk -v s="$s" -v k="$streams" 'BEGIN { print k * 60 / s }')"
