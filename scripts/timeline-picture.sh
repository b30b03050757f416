#!/usr/bin/env bash
# Draws the bundled scenario's timeline (scenarios/default.scn) and renders it to
# docs/timeline.png for the README. Needs a built tactora-sim and rsvg-convert (librsvg2-bin).
# Usage: scripts/timeline-picture.sh [SCENARIO] [PNG]
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
scenario="${1:-$here/scenarios/default.scn}"
png="${2:-$here/docs/timeline.png}"
sim="${TACTORA_SIM:-$here/build/default/cli/tactora-sim}"

if [ ! -x "$sim" ]; then
  echo "timeline-picture: $sim is not built (cmake --preset default && cmake --build --preset default)" >&2
  exit 2
fi
command -v rsvg-convert >/dev/null || { echo "timeline-picture: rsvg-convert missing (bash scripts/setup.sh)" >&2; exit 2; }

svg="$(mktemp --suffix=.svg)"
trap 'rm -f "$svg"' EXIT
# A failed expectation (status 1) still draws the run; bad input (2) draws nothing.
status=0
"$sim" "$scenario" --quiet --timeline "$svg" || status=$?
[ "$status" -le 1 ] || exit "$status"
rsvg-convert --background-color=white --output "$png" "$svg"
echo "timeline-picture: wrote $png" >&2
