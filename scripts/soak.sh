#!/usr/bin/env bash
# Builds tactora-soak and plays random event streams on the simulated phone until an invariant
# breaks or the budget runs out; a failing stream is shrunk and written as a scenario file.
#
#   scripts/soak.sh                          # 60 CPU-minutes from seed 1
#   scripts/soak.sh --minutes 240 --seed 1000000
#   scripts/soak.sh --streams 20000
#
# The failing stream's scenario goes to build/soak-failure.scn; replay it with
# build/default/cli/tactora-sim build/soak-failure.scn.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh default >/dev/null
args=("$@")
if ((${#args[@]} == 0)); then args=(--minutes 60); fi
exec build/default/soak/tactora-soak "${args[@]}" --out build/soak-failure.scn
