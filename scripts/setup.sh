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
  libpugixml-dev librsvg2-bin libobjc-12-dev libcpp-httplib-dev python3
  time
)
if [[ "${1:-}" == device ]]; then
  packages+=(clang-16 lld-16 llvm-16 libc++-16-dev python3 dpkg)
fi

INSTALL_MISSING_WHO=setup bash "$(dirname "$0")/install-missing.sh" "${packages[@]}"
