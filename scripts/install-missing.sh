#!/usr/bin/env bash
# Installs those of the named Debian packages that are not installed yet (with sudo when not
# root), and does nothing when all are.
#
#   scripts/install-missing.sh PACKAGE...
#   INSTALL_MISSING_WHO=setup scripts/install-missing.sh PACKAGE...   # "setup: installing ..."
set -euo pipefail
who=${INSTALL_MISSING_WHO:-install}
missing=()
for p in "$@"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
((${#missing[@]})) || exit 0
echo "$who: installing ${missing[*]}" >&2
SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"
$SUDO apt-get update -qq
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
