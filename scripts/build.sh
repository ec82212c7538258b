#!/usr/bin/env bash
# Configures and builds one preset (default unless named), all of it or only
# the targets named after it:
#   scripts/build.sh [PRESET [TARGET...]]
set -euo pipefail
cd "$(dirname "$0")/.."
preset=${1:-default}
shift || true
targets=()
[ $# -eq 0 ] || targets=(--target "$@")

cmake --preset "$preset" >/dev/null
cmake --build --preset "$preset" -j "$(nproc)" "${targets[@]}"
