#!/usr/bin/env bash
# Installs the Debian packages the build needs, only those that are missing.
#
#   scripts/setup.sh [PRESET]
#
# The device preset needs a cross compiler and linker (and Python for its image tools) that no
# other build needs, so they are installed only when that preset is named.
set -euo pipefail

packages=(
  g++ cmake ninja-build pkg-config
  libgtest-dev libgmock-dev libbenchmark-dev
  libplist-dev nlohmann-json3-dev libcli11-dev libfmt-dev
  libpugixml-dev librsvg2-bin libobjc-12-dev
  time
)
if [[ "${1:-}" == device ]]; then
  packages+=(clang-16 lld-16 llvm-16 libc++-16-dev python3 dpkg)
fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if ((${#missing[@]})); then
  echo "setup: installing ${missing[*]}" >&2
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi
