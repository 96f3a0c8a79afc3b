#!/usr/bin/env bash
# Installs what is missing, builds and starts Brindlemark.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh brindlemark # the program only; the test command builds the rest
exec build/src/app/brindlemark "$@"
