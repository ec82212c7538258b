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

source scripts/lib/x_session.sh
work=$(mktemp -d "${TMPDIR:-/tmp}/glyphstrip-shot.XXXXXX")
remove_work() { rm -rf "$work"; }
on_exit remove_work
unset QT_STYLE_OVERRIDE
start_xvfb "$work"
start_openbox

# $1: output file; the rest: extra arguments for glyphstrip.
shoot() {
  local out=$1
  shift
  local folder="$work/samples$#"
  mkdir -p "$folder"
  cp examples/EMOTION_{1_UP,2_DISABLE,3_CLICK,4_DOWN}.bmp "$folder/"
  "$bin" "$@" "$folder" >/dev/null 2>&1 &
  local app=$!
  x_session_pids+=("$app")
  local window
  window=$(find_window Form1) || fail "no window titled Form1"
  xdotool mousemove --window "$window" 44 17 click 1
  wait_for 100 test -f "$folder/emotion_glyph.bmp" || fail "no strip after the press"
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
