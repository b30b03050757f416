#!/usr/bin/env bash
# The browser tests of `tactora-sim serve`: headless Chromium, driven by Selenium, presses the
# sensor on the page and reads it. Installs what they need (Chromium, its driver, Selenium, from
# Debian; only what is missing), builds tactora-sim, and runs them.
#   bash scripts/browser-test.sh               # the tests
#   bash scripts/browser-test.sh --screenshot  # also re-renders docs/serve.png
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh

packages=(chromium chromium-driver python3-selenium fonts-dejavu-core)
INSTALL_MISSING_WHO=browser-test bash scripts/install-missing.sh "${packages[@]}"

mkdir -p build
cmake --preset default >build/browser-test-build.log 2>&1 &&
  cmake --build --preset default --target tactora-sim >>build/browser-test-build.log 2>&1 ||
  { cat build/browser-test-build.log; exit 1; }
# Debian's own Python, where Debian's Selenium is installed.
/usr/bin/python3 tests/serve/browser_test.py build/default/cli/tactora-sim "$@"
