#!/usr/bin/env bash
# Sets up, builds, and runs the simulator on scenarios (the bundled default unless one is given).
# It runs in the folder it is called from, so scenario, --out and --root paths are the caller's.
# The build is quiet: its output goes to build/demo-build.log and is shown only when it fails.
set -euo pipefail
repo="$(cd "$(dirname "$0")/.." && pwd)"
mkdir -p "$repo/build"
log="$repo/build/demo-build.log"
if ! bash "$repo/scripts/build.sh" default >"$log" 2>&1; then
  cat "$log" >&2
  echo "demo: the build failed (output above, and in $log)" >&2
  exit 2
fi
exec "$repo/build/default/cli/tactora-sim" "$@"
