#!/usr/bin/env bash
# Sets up, builds, and runs the simulator on a scenario (the bundled default unless one is given).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh default
scenario="${1:-scenarios/default.scn}"
shift || true
exec build/default/cli/tactora-sim "$scenario" "$@"
