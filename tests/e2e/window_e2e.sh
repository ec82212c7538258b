#!/usr/bin/env bash
# The real glyphstrip window under Xvfb, driven by xdotool: it opens centred,
# "Glyph 作成" writes the same bytes as the reference composer, a missing
# source brings up a message box the program survives, and closing the
# window ends the program with exit code 0.
#
# usage: window_e2e.sh GLYPHSTRIP X11_CLOSE EXAMPLES_DIR REFERENCE_COMPOSE...
# Set E2E_SCREENSHOT_DIR to keep screenshots of the window.
set -euo pipefail

bin=$1
close_window=$2
examples=$3
shift 3
reference=("$@")

for tool in Xvfb xdotool xwininfo; do
  if ! command -v "$tool" >/dev/null; then
    echo "SKIP: $tool is not installed"
    exit 77
  fi
done

work=$(mktemp -d "${TMPDIR:-/tmp}/glyphstrip-e2e.XXXXXX")
xvfb_pid=
app_pid=
cleanup() {
  [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

fail() {
  echo "FAIL: $*" >&2
  [ -f "$work/app.log" ] && sed 's/^/  glyphstrip: /' "$work/app.log" >&2
  exit 1
}

# Polls `$@` every 0.1 s until it succeeds, for at most $tries tries.
wait_for() {
  local tries=$1
  shift
  for ((i = 0; i < tries; i++)); do
    if "$@"; then return 0; fi
    sleep 0.1
  done
  return 1
}

screenshot() {
  [ -n "${E2E_SCREENSHOT_DIR:-}" ] && command -v import >/dev/null || return 0
  mkdir -p "$E2E_SCREENSHOT_DIR"
  import -window root "$E2E_SCREENSHOT_DIR/$1.png"
}

Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
xvfb_pid=$!
wait_for 100 test -s "$work/display" || fail "Xvfb did not start"
export DISPLAY=":$(head -n1 "$work/display")"
export QT_QPA_PLATFORM=xcb
unset WAYLAND_DISPLAY

mkdir "$work/app" "$work/reference"
cp "$examples"/EMOTION_{1_UP,2_DISABLE,3_CLICK,4_DOWN}.bmp "$work/app/"
cp "$examples"/EMOTION_{1_UP,2_DISABLE,3_CLICK,4_DOWN}.bmp "$work/reference/"
(cd "$work/reference" && "${reference[@]}") || fail "the reference composer failed"

(cd "$work/app" && exec "$bin") >"$work/app.log" 2>&1 &
app_pid=$!

# --- The window opens centred on the screen ----------------------------------
window=$(timeout 20 xdotool search --sync --onlyvisible --name '^Form1$' | head -n1) ||
  fail "no window titled Form1"
read -r screen_w screen_h < <(xdotool getdisplaygeometry)
info=$(xwininfo -id "$window")
field() { sed -n "s/^ *$1: *//p" <<<"$info"; }
x=$(field 'Absolute upper-left X')
y=$(field 'Absolute upper-left Y')
w=$(field Width)
h=$(field Height)
[ "$w" = 264 ] && [ "$h" = 157 ] || fail "client size ${w}x$h, expected 264x157"
# Xvfb has no window manager, so the outer size is the client size.
[ "$x" = $(((screen_w - w) / 2)) ] && [ "$y" = $(((screen_h - h) / 2)) ] ||
  fail "window at $x,$y on a ${screen_w}x$screen_h screen is not centred"
echo "ok: Form1 ${w}x$h at $x,$y on ${screen_w}x$screen_h"

# --- "Glyph 作成" writes the reference bytes ----------------------------------
# Button1 spans 7..81 × 5..29 in the client area.
xdotool mousemove --window "$window" 44 17 click 1
wait_for 100 test -f "$work/app/emotion_glyph.bmp" || fail "no emotion_glyph.bmp after the click"
cmp "$work/app/emotion_glyph.bmp" "$work/reference/emotion_glyph.bmp" ||
  fail "the window's strip differs from the reference composer's"
echo "ok: emotion_glyph.bmp equals the reference"
screenshot window

# --- A missing source: a message box, and the program goes on ----------------
cp "$work/app/emotion_glyph.bmp" "$work/previous.bmp"
rm "$work/app/EMOTION_3_CLICK.bmp"
xdotool mousemove --window "$window" 44 17 click 1
box=$(timeout 20 xdotool search --sync --onlyvisible --name '^glyphstrip$' | head -n1) ||
  fail "no message box titled glyphstrip"
screenshot message_box
xdotool windowfocus --sync "$box"
xdotool key Return
box_gone() { ! xdotool search --onlyvisible --name '^glyphstrip$' >/dev/null; }
wait_for 100 box_gone || fail "the message box did not close"
kill -0 "$app_pid" 2>/dev/null || fail "glyphstrip ended after the message box"
cmp "$work/app/emotion_glyph.bmp" "$work/previous.bmp" || fail "a failed press changed the file"
echo "ok: message box shown and closed, file untouched"

# --- Closing the window ends the program with 0 ------------------------------
"$close_window" "$window" || fail "could not ask the window to close"
status=0
wait "$app_pid" || status=$?
app_pid=
[ "$status" = 0 ] || fail "glyphstrip exited with $status"
echo "ok: closed, exit code 0"
