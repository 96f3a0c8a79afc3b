#!/usr/bin/env bash
# Installs what is missing, builds and runs every test offscreen (no display needed); in CI
# also a Clang build under the sanitizers.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh
(cd build && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j"$(nproc)")
# CI (or BRINDLEMARK_SANITIZE=1) also builds with Clang and runs the tests under the sanitizers.
if [ -n "${CI:-}" ] || [ -n "${BRINDLEMARK_SANITIZE:-}" ]; then
  scripts/sanitize.sh
fi
