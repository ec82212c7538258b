#!/usr/bin/env bash
# Installs what the two programs need, builds them (nothing else), and opens
# the window in a scratch copy of the sample images, so that "Glyph 作成" has
# its four sources at hand. The copy is removed when the window closes.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh run
scripts/build.sh app glyphstrip glyphstrip-cli
bin=$PWD/build/app/ui/glyphstrip
cli=$PWD/build/app/cli/glyphstrip-cli
samples=(examples/EMOTION_{1_UP,2_DISABLE,3_CLICK,4_DOWN}.bmp)

if [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  echo "glyphstrip needs a graphical display (X11 or Wayland); none is set." >&2
  echo "Without one, compose the strip headless:" >&2
  echo "  $cli compose -o emotion_glyph.bmp ${samples[*]/#/$PWD/}" >&2
  exit 1
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/glyphstrip.XXXXXX")
app=
cleanup() {
  if [ -n "$app" ]; then
    kill "$app" 2>/dev/null || true
    wait "$app" 2>/dev/null || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
trap 'exit 129' HUP
cp "${samples[@]}" "$work"/
# Without a login session (a container, su, a CI shell) Qt would make and keep
# a runtime directory of its own under /tmp and warn about it.
if [ -z "${XDG_RUNTIME_DIR:-}" ]; then
  export XDG_RUNTIME_DIR=$work/.runtime
  mkdir -m 700 "$XDG_RUNTIME_DIR"
fi
echo "Working directory: $work (removed when the window closes)"

# In the background, so that a signal reaches the trap at once rather than
# when the window closes; the trap then closes the window.
"$bin" "$work" &
app=$!
status=0
wait "$app" || status=$?
app=
exit "$status"
