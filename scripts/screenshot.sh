#!/usr/bin/env bash
# Remakes the README's screenshots: the window after a press of
# "Glyph 作成" on the sample images, under Xvfb with openbox for the frame,
# in Qt's default style (docs/window.png) and in the classic unthemed one
# (docs/window-classic.png, `-style windows`); then at QT_SCALE_FACTOR=2,
# with @2x art beside the samples (docs/window-2x.png) and without it, the
# 1x strip pixel-doubled (docs/window-2x-without-art.png).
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

# @2x art in folder $1: the samples' four faces drawn again on 64 × 64
# pixels, as examples/make_examples.cpp draws them on 32 × 32 (the same
# shapes, every length doubled, each pixel sampled on a 4 × 4 grid), as PNG
# with straight alpha.
draw_2x_art() {
  # Debian's Python, which holds Pillow (scripts/deps.sh installs it).
  local python=/usr/bin/python3
  [ -x "$python" ] || python=python3
  "$python" - "$1" <<'PY'
import sys
from PIL import Image

SIZE, UNIT, GRID = 64, 8, 4
S = 2  # every length of the 32-pixel drawing, doubled

def disc(cx, cy, r):
    return lambda x, y: (x - cx) ** 2 + (y - cy) ** 2 <= r * r

def ellipse(cx, cy, rx, ry):
    return lambda x, y: (x - cx) ** 2 * ry * ry + (y - cy) ** 2 * rx * rx <= rx * rx * ry * ry

def ring(cx, cy, inner, outer):
    return lambda x, y: inner * inner < (x - cx) ** 2 + (y - cy) ** 2 <= outer * outer

def arc(cx, cy, inner, outer, cut, lower):
    r = ring(cx, cy, inner, outer)
    return lambda x, y: (y >= cut if lower else y <= cut) and r(x, y)

def bar(x0, x1, cy, half):
    return lambda x, y: (x - min(max(x, x0), x1)) ** 2 + (y - cy) ** 2 <= half * half

def render(layers, path):
    image = Image.new("RGBA", (SIZE, SIZE))
    for py in range(SIZE):
        for px in range(SIZE):
            covered = r = g = b = 0
            for j in range(GRID):
                for i in range(GRID):
                    x, y = px * UNIT + 1 + 2 * i, py * UNIT + 1 + 2 * j
                    top = None
                    for shape, colour in layers:
                        if shape(x, y):
                            top = colour
                    if top:
                        covered += 1
                        r, g, b = r + top[0], g + top[1], b + top[2]
            if covered:
                avg = lambda v: (v + covered // 2) // covered
                alpha = (covered * 255 + GRID * GRID // 2) // (GRID * GRID)
                image.putpixel((px, py), (avg(r), avg(g), avg(b), alpha))
    image.save(path)

C = SIZE * UNIT // 2
def face(cx, cy, fill, outline):
    return [(disc(cx, cy, 116 * S), outline), (disc(cx, cy, (116 - 12) * S), fill)]

out = sys.argv[1]
render(face(C, C, (255, 204, 0), (168, 112, 0)) + [
    (ellipse(C - 36 * S, C - 40 * S, 28 * S, 20 * S), (255, 236, 140)),
    (ellipse(C - 36 * S, C - 16 * S, 12 * S, 20 * S), (64, 40, 0)),
    (ellipse(C + 36 * S, C - 16 * S, 12 * S, 20 * S), (64, 40, 0)),
    (arc(C, C + 4 * S, 48 * S, 62 * S, C + 20 * S, True), (64, 40, 0)),
], out + "/EMOTION_1_UP@2x.png")
render(face(C, C, (192, 192, 192), (128, 128, 128)) + [
    (ellipse(C - 36 * S, C - 16 * S, 12 * S, 20 * S), (128, 128, 128)),
    (ellipse(C + 36 * S, C - 16 * S, 12 * S, 20 * S), (128, 128, 128)),
    (bar(C - 40 * S, C + 40 * S, C + 44 * S, 7 * S), (128, 128, 128)),
], out + "/EMOTION_2_DISABLE@2x.png")
P = C + UNIT * S  # pushed one 1x pixel right and down
render(face(P, P, (255, 160, 0), (168, 88, 0)) + [
    (ellipse(P + 36 * S, P + 52 * S, 28 * S, 16 * S), (255, 200, 96)),
    (disc(P - 36 * S, P - 20 * S, 18 * S), (64, 32, 0)),
    (disc(P + 36 * S, P - 20 * S, 18 * S), (64, 32, 0)),
    (ring(P, P + 36 * S, 12 * S, 26 * S), (64, 32, 0)),
], out + "/EMOTION_3_CLICK@2x.png")
render(face(C, C, (204, 148, 0), (120, 76, 0)) + [
    (arc(C - 36 * S, C - 8 * S, 16 * S, 26 * S, C - 10 * S, False), (48, 28, 0)),
    (arc(C + 36 * S, C - 8 * S, 16 * S, 26 * S, C - 10 * S, False), (48, 28, 0)),
    (arc(C, C + 4 * S, 48 * S, 62 * S, C + 20 * S, True), (48, 28, 0)),
], out + "/EMOTION_4_DOWN@2x.png")
PY
}

# $1: output file; $2: the scale factor; $3: "2x" to put @2x art beside the
# samples; the rest: extra arguments for glyphstrip.
shoot() {
  local out=$1 scale=$2 art=$3
  shift 3
  local folder="$work/$(basename "$out" .png)"
  mkdir -p "$folder"
  cp examples/EMOTION_{1_UP,2_DISABLE,3_CLICK,4_DOWN}.bmp "$folder/"
  [ "$art" != 2x ] || draw_2x_art "$folder"
  QT_SCALE_FACTOR=$scale "$bin" "$@" "$folder" >/dev/null 2>&1 &
  local app=$!
  x_session_pids+=("$app")
  local window
  window=$(find_window Form1 "$app") || fail "no window titled Form1"
  # "Glyph 作成" is 7..81 × 5..29 of the client area, in logical pixels.
  xdotool mousemove --window "$window" $((44 * scale)) $((17 * scale)) click 1
  wait_for 100 test -f "$folder/emotion_glyph.bmp" || fail "no strip after the press"
  if [ "$art" = 2x ]; then
    wait_for 100 test -f "$folder/emotion_glyph@2x.bmp" || fail "no @2x strip after the press"
  fi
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
shoot docs/window.png 1 1x
shoot docs/window-classic.png 1 1x -style windows
shoot docs/window-2x.png 2 2x
shoot docs/window-2x-without-art.png 2 1x
