#!/usr/bin/env bash
# Builds the libFuzzer targets (preset "fuzz": clang, AddressSanitizer, UndefinedBehaviorSanitizer)
# and runs each on a copy of its seed corpus for a while. Known crash inputs kept in
# fuzz/crashes/<target>/ are replayed first, and each must still be handled.
#
#   scripts/fuzz.sh                    # 15 s per target (what CI runs)
#   scripts/fuzz.sh 600                # 10 minutes per target
#   scripts/fuzz.sh --long             # an hour per target
#   scripts/fuzz.sh 60 plist_fuzz      # only the named targets
#
# New inputs a run finds go to build/fuzz/corpus/<target>/ (never into the repository); a crash
# leaves its input as build/fuzz/crash-* and fails the script.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=15
if [[ "${1:-}" == "--long" ]]; then
  seconds=3600
  shift
elif [[ "${1:-}" =~ ^[0-9]+$ ]]; then
  seconds=$1
  shift
fi
targets=("$@")
if ((${#targets[@]} == 0)); then
  targets=(plist_fuzz scenario_fuzz springboard_settings_fuzz mediaserv_settings_fuzz pane_settings_fuzz)
fi

bash scripts/setup.sh
# clang and its fuzzer runtime are large and needed only here, so the main set-up leaves them out.
fuzz_packages=(clang libclang-rt-14-dev)
INSTALL_MISSING_WHO=fuzz bash scripts/install-missing.sh "${fuzz_packages[@]}"

cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j"${FUZZ_JOBS:-$(nproc)}"

export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
passed=0
failed=0
for t in "${targets[@]}"; do
  binary=build/fuzz/fuzz/$t
  work=build/fuzz/corpus/$t
  mkdir -p "$work"
  echo "fuzz: $t for ${seconds}s" >&2
  ok=1
  if compgen -G "fuzz/crashes/$t/*" >/dev/null; then
    "$binary" fuzz/crashes/"$t"/* >"build/fuzz/$t.crashes.log" 2>&1 || ok=0
  fi
  if ((ok)) && ! (cd build/fuzz && "../../$binary" "../../$work" "../../fuzz/corpus/$t" \
      -max_total_time="$seconds" -timeout=10 -rss_limit_mb=4096 -print_final_stats=1 \
      >"$t.log" 2>&1); then
    ok=0
  fi
  if ((ok)); then
    passed=$((passed + 1))
    grep -E "^stat::number_of_executed_units|^stat::peak_rss_mb" "build/fuzz/$t.log" | sed "s/^/fuzz: $t /" >&2 || true
  else
    failed=$((failed + 1))
    echo "fuzz: $t FAILED; see build/fuzz/$t.log" >&2
    tail -40 "build/fuzz/$t.log" >&2 || true
  fi
done
echo "fuzz: $passed passed, $failed failed"
((failed == 0))
