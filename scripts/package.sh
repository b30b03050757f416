#!/usr/bin/env bash
# Builds the Tactora .deb from the package's staging folder, which the configure step assembles
# from package/layout/, the control file and stand-in images (see docs/packaging.md).
#
#   scripts/package.sh [--staging DIR] [--out DIR]
#
# Without --staging it configures the default preset and packs build/default/package/staging.
# The .deb goes to --out (default build/package/), named PACKAGE_VERSION_ARCH.deb; its path is
# the last line printed.
set -euo pipefail
# Folders given on the command line are the caller's, relative to where it runs.
absolute() { case "$1" in /*) echo "$1" ;; *) echo "$PWD/$1" ;; esac; }

staging=""
out=""
while (($#)); do
  case "$1" in
    --staging) staging="$(absolute "${2:?--staging needs a folder}")"; shift 2 ;;
    --out) out="$(absolute "${2:?--out needs a folder}")"; shift 2 ;;
    *) echo "usage: $0 [--staging DIR] [--out DIR]" >&2; exit 2 ;;
  esac
done
cd "$(dirname "$0")/.."
out="${out:-$PWD/build/package}"

if [ -z "$staging" ]; then
  cmake --preset default >/dev/null
  staging="$PWD/build/default/package/staging"
fi
if [ ! -f "$staging/DEBIAN/control" ]; then
  echo "package: $staging is not a staged package (no DEBIAN/control)" >&2
  exit 1
fi

mkdir -p "$out"
name="$(sed -n 's/^Package:[[:space:]]*//p' "$staging/DEBIAN/control")"
version="$(sed -n 's/^Version:[[:space:]]*//p' "$staging/DEBIAN/control")"
arch="$(sed -n 's/^Architecture:[[:space:]]*//p' "$staging/DEBIAN/control")"
deb="$out/${name}_${version}_${arch}.deb"
# Files belong to root whoever builds; gzip, because the dpkg of iOS 8 and 9 package managers
# reads it and may not read newer compressors.
dpkg-deb --root-owner-group -Zgzip --build "$staging" "$deb" >&2
echo "$deb"
