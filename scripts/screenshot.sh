#!/usr/bin/env bash
# Remakes the README's screenshots: the window after a press of
# "Glyph 作成" on the sample images, under Xvfb with openbox for the frame,
# in Qt's default style (docs/window.png) and in the classic unthemed one
# (docs/window-classic.png, `-style windows`).
#
# usage: scripts/screenshot.sh [GLYPHSTRIP]   (default: build/default/ui/glyphstrip)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
bin=${1:-$root/build/default/ui/glyphstrip}
[ -x "$bin" ] || { scripts/deps.sh && scripts/build.sh default; }

work=$(mktemp -d "${TMPDIR:-/tmp}/glyphstrip-shot.XXXXXX")
pids=()
cleanup() {
  local pid
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT

wait_for() {
  local tries=$1
  shift
  for ((i = 0; i < tries; i++)); do
    if "$@"; then return 0; fi
    sleep 0.1
  done
  echo "screenshot.sh: timed out waiting for: $*" >&2
  exit 1
}

Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" 2>/dev/null &
pids+=($!)
wait_for 100 test -s "$work/display"
export DISPLAY=":$(head -n1 "$work/display")"
export QT_QPA_PLATFORM=xcb
unset WAYLAND_DISPLAY QT_STYLE_OVERRIDE
openbox >/dev/null 2>&1 &
pids+=($!)
wm_runs() { xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; }
wait_for 100 wm_runs

# $1: output file; the rest: extra arguments for glyphstrip.
shoot() {
  local out=$1
  shift
  local folder="$work/samples$#"
  mkdir -p "$folder"
  cp examples/EMOTION_{1_UP,2_DISABLE,3_CLICK,4_DOWN}.bmp "$folder/"
  "$bin" "$@" "$folder" >/dev/null 2>&1 &
  local app=$!
  pids+=("$app")
  local window
  window=$(timeout 20 xdotool search --sync --onlyvisible --name '^Form1$' | head -n1)
  xdotool mousemove --window "$window" 44 17 click 1
  wait_for 100 test -f "$folder/emotion_glyph.bmp"
  # The pointer leaves so that no control shows its hover look.
  xdotool mousemove 0 0
  sleep 0.3
  local info extents left right top bottom x y w h
  info=$(xwininfo -id "$window")
  IFS=', ' read -r left right top bottom < <(xprop -id "$window" _NET_FRAME_EXTENTS |
    sed -n 's/.*= //p')
  x=$(($(sed -n 's/^ *Absolute upper-left X: *//p' <<<"$info") - left))
  y=$(($(sed -n 's/^ *Absolute upper-left Y: *//p' <<<"$info") - top))
  w=$(($(sed -n 's/^ *Width: *//p' <<<"$info") + left + right))
  h=$(($(sed -n 's/^ *Height: *//p' <<<"$info") + top + bottom))
  # No time stamps in the file, so that an unchanged window gives unchanged bytes.
  import -window root -crop "${w}x$h+$x+$y" +repage +set date:create +set date:modify \
    -define png:exclude-chunks=date,time "$out"
  kill "$app"
  wait "$app" 2>/dev/null || true
  echo "wrote $out (${w}x$h)"
}

mkdir -p docs
shoot docs/window.png
shoot docs/window-classic.png -style windows
