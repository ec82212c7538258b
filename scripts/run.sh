#!/usr/bin/env bash
# Sets everything up and opens the window in a scratch copy of the sample
# images, so that "Glyph 作成" has its four sources at hand.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
scripts/build.sh default
work=$(mktemp -d "${TMPDIR:-/tmp}/glyphstrip.XXXXXX")
cp examples/EMOTION_*.bmp "$work"/
bin=$PWD/build/default/ui/glyphstrip
cli=$PWD/build/default/cli/glyphstrip-cli
if [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  echo "glyphstrip needs a graphical display (X11 or Wayland); none is set." >&2
  echo "Without one, compose the strip headless:" >&2
  echo "  (cd $work && $cli compose)   # writes $work/emotion_glyph.bmp" >&2
  exit 1
fi
echo "Working directory: $work"
cd "$work"
exec "$bin"
