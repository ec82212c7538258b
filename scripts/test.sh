#!/usr/bin/env bash
# Sets everything up and runs the whole test suite (default preset, or the one named).
set -euo pipefail
cd "$(dirname "$0")/.."
preset=${1:-default}
scripts/deps.sh test
scripts/build.sh "$preset"
ctest --preset "$preset"
