#!/usr/bin/env bash
# Configures and builds into build/ (warnings are errors when CI is set): every target, or only
# the targets named (scripts/build.sh brindlemark).
set -euo pipefail
cd "$(dirname "$0")/.."
werror=OFF
[ -n "${CI:-}" ] && werror=ON
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBRINDLEMARK_WERROR="$werror" >/dev/null
if [ $# -gt 0 ]; then
  cmake --build build -j"$(nproc)" --target "$@"
else
  cmake --build build -j"$(nproc)"
fi
