#!/usr/bin/env bash
# The real glyphstrip window under Xvfb, driven by xdotool.
# Without a window manager: it opens centred, "Glyph 作成" writes the same
# bytes as the reference composer, a missing source brings up a message box
# the program survives, and closing the window ends the program with exit
# code 0.
# Under openbox: the window works in the folder it is given (as an argument,
# and as the desktop entry's Exec line runs it for "Open with"), in the
# folder dropped on it (a real drag from another program; files of two
# folders are refused), and stays in its start directory with the error box
# up when the folder given cannot be entered. Where the frame first appears
# under window managers is window_position_e2e.sh's.
#
# Every step waits for what it needs to see (a window, a file, an answer),
# never for a fixed time, so that a busy machine only makes it slower; each
# wait gives up after 300 looks 0.1 s apart.
#
# usage: window_e2e.sh GLYPHSTRIP X11_CLOSE DRAG_SOURCE DESKTOP_ENTRY EXAMPLES_DIR
#                      REFERENCE_COMPOSE...
# Set E2E_SCREENSHOT_DIR to keep screenshots of the window.
set -euo pipefail

bin=$1
close_window=$2
drag_source=$3
desktop_entry=$4
examples=$5
shift 5
reference=("$@")

source "$(dirname "$0")/../../scripts/lib/x_session.sh"
require_tools Xvfb xdotool xwininfo xprop openbox

work=$(mktemp -d "${TMPDIR:-/tmp}/glyphstrip-e2e.XXXXXX")
app_pid=
drag_pid=
end_programs() {
  local pid
  for pid in "$app_pid" "$drag_pid"; do
    [ -n "$pid" ] && kill "$pid" 2>/dev/null || true
  done
  rm -rf "$work"
}
on_exit end_programs
x_session_fail_detail() {
  [ -f "$work/app.log" ] && sed 's/^/  glyphstrip: /' "$work/app.log"
}

screenshot() {
  [ -n "${E2E_SCREENSHOT_DIR:-}" ] && command -v import >/dev/null || return 0
  mkdir -p "$E2E_SCREENSHOT_DIR"
  import -window root "$E2E_SCREENSHOT_DIR/$1.png"
}

# Copies the four sample sources into a new folder $1.
samples_into() {
  mkdir -p "$1"
  cp "$examples"/EMOTION_{1_UP,2_DISABLE,3_CLICK,4_DOWN}.bmp "$1/"
}

# Starts `$@` in folder $1 and waits for its window: sets app_pid, window.
launch() {
  local folder=$1
  shift
  (cd "$folder" && exec "$@") >"$work/app.log" 2>&1 &
  app_pid=$!
  window=$(find_window Form1 "$app_pid") || fail "no window titled Form1 from: $*"
}

# Closes the window and expects exit code 0.
close_app() {
  "$close_window" "$window" || fail "could not ask the window to close"
  local status=0
  wait "$app_pid" || status=$?
  app_pid=
  [ "$status" = 0 ] || fail "glyphstrip exited with $status"
}

# Presses "Glyph 作成" (7..81 × 5..29 in the client area) and waits for
# folder $1 to hold the reference strip.
press_and_expect_strip_in() {
  xdotool mousemove --window "$window" 44 17 click 1
  # The strip is renamed into place whole, so once it is there it is complete.
  wait_for 300 test -f "$1/emotion_glyph.bmp" || fail "no emotion_glyph.bmp in $1 after the press"
  cmp "$1/emotion_glyph.bmp" "$work/reference/emotion_glyph.bmp" ||
    fail "the strip in $1 differs from the reference composer's"
}

box_gone() { ! xdotool search --all --pid "$app_pid" --onlyvisible --name '^glyphstrip$' >/dev/null; }

# Waits for the error box, keeps a screenshot named $1, and closes it.
expect_box() {
  local box
  box=$(find_window glyphstrip "$app_pid") || fail "no message box titled glyphstrip"
  screenshot "$1"
  timeout 30 xdotool windowfocus --sync "$box" || fail "the message box did not take the focus"
  xdotool key Return
  wait_for 300 box_gone || fail "the message box did not close"
}

start_xvfb "$work"

samples_into "$work/app"
samples_into "$work/reference"
(cd "$work/reference" && "${reference[@]}") || fail "the reference composer failed"

launch "$work/app" "$bin"

# --- The window opens centred on the screen ----------------------------------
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
press_and_expect_strip_in "$work/app"
echo "ok: emotion_glyph.bmp equals the reference"
screenshot window

# --- A missing source: a message box, and the program goes on ----------------
cp "$work/app/emotion_glyph.bmp" "$work/previous.bmp"
rm "$work/app/EMOTION_3_CLICK.bmp"
xdotool mousemove --window "$window" 44 17 click 1
expect_box message_box
kill -0 "$app_pid" 2>/dev/null || fail "glyphstrip ended after the message box"
cmp "$work/app/emotion_glyph.bmp" "$work/previous.bmp" || fail "a failed press changed the file"
echo "ok: message box shown and closed, file untouched"

# --- Closing the window ends the program with 0 ------------------------------
close_app
echo "ok: closed, exit code 0"

# === Under a window manager ==================================================
start_openbox
mkdir "$work/elsewhere"

# --- DIR: the window works in the folder it is given --------------------------
samples_into "$work/given"
launch "$work/elsewhere" "$bin" "$work/given"
press_and_expect_strip_in "$work/given"
[ ! -e "$work/elsewhere/emotion_glyph.bmp" ] || fail "the strip was written in the start directory"
screenshot by_argument
close_app
echo "ok: glyphstrip DIR wrote the strip in DIR"

# --- "Open with": the desktop entry's Exec line with %f ----------------------
# The entry's own Exec line; its actions have theirs (window_watch_e2e.sh).
exec_line=$(sed -n '/^\[Desktop Entry\]$/,/^\[/s/^Exec=//p' "$desktop_entry")
[[ "$exec_line" == *%f* ]] || fail "the desktop entry's Exec line takes no %f: $exec_line"
samples_into "$work/opened folder"
read -r -a command <<<"$exec_line"
for i in "${!command[@]}"; do
  [ "${command[$i]}" = %f ] && command[$i]="$work/opened folder"
done
PATH="$(dirname "$bin"):$PATH" launch "$HOME" "${command[@]}"
press_and_expect_strip_in "$work/opened folder"
screenshot open_with
close_app
echo "ok: the Exec line (${exec_line}) opened the folder"

# --- A drop from another program --------------------------------------------
# Drags the files $2... from drag_source onto the window, waits until the
# window has answered $1 (accept or refuse) where the pointer is, and lets
# go; sets drag_answer to the action the window then took. The source runs
# on until it is ended, since the window fetches the dropped data from it
# after the drop.
drag_ended() { grep -qxE 'copy|move|link|none' "$work/drag.log"; }
drag_onto_window() {
  local answer=$1 source_window step
  shift
  "$drag_source" "$@" >"$work/drag.log" 2>"$work/drag.err" &
  drag_pid=$!
  source_window=$(find_window drag-source "$drag_pid") || fail "no drag source window"
  xdotool mousemove --window "$source_window" 40 40 mousedown 1
  wait_for 300 grep -qx drag "$work/drag.log" || fail "the press started no drag"
  # The drag follows the pointer only once it has begun, so the moves come
  # after it; the window's answer to where they end is what is waited for.
  for step in 1 2 3 4 5 6 7 8; do
    xdotool mousemove --window "$window" $((160 * step / 8)) 75
  done
  wait_for 300 grep -qx "status $answer" "$work/drag.log" ||
    fail "the window did not answer '$answer' to the drag: $(tr '\n' ' ' <"$work/drag.log")"
  xdotool mouseup 1
  wait_for 300 drag_ended || fail "the drag did not end: $(cat "$work/drag.err")"
  drag_answer=$(grep -xE 'copy|move|link|none' "$work/drag.log")
}
end_drag_source() {
  kill "$drag_pid"
  wait "$drag_pid" 2>/dev/null || true
  drag_pid=
}

# The refused drop's folders are its own, so that the accepted drop that
# follows shows whether it wrote anything: the window handles the two in turn.
samples_into "$work/mixed one"
samples_into "$work/mixed two"
samples_into "$work/dropped"
launch "$work/elsewhere" "$bin"
drag_onto_window refuse "$work/mixed one/EMOTION_1_UP.bmp" "$work/mixed two/EMOTION_4_DOWN.bmp"
[ "$drag_answer" = none ] || fail "items of two folders were taken: $drag_answer"
end_drag_source

drag_onto_window accept "$work/dropped/EMOTION_1_UP.bmp" "$work/dropped/EMOTION_4_DOWN.bmp"
[ "$drag_answer" = link ] || fail "the drop was answered with: $drag_answer"
wait_for 300 test -f "$work/dropped/emotion_glyph.bmp" || fail "no strip in the dropped folder"
cmp "$work/dropped/emotion_glyph.bmp" "$work/reference/emotion_glyph.bmp" ||
  fail "the dropped folder's strip differs from the reference"
end_drag_source
for folder in "mixed one" "mixed two" elsewhere; do
  [ ! -e "$work/$folder/emotion_glyph.bmp" ] || fail "the refused drop wrote a strip in $folder"
done
echo "ok: a drop of two folders' files was refused"
screenshot by_drop
close_app
echo "ok: the dropped files' folder was entered and pressed"

# --- A folder that cannot be entered -----------------------------------------
samples_into "$work/start"
launch "$work/start" "$bin" "$work/no such folder"
expect_box folder_error
press_and_expect_strip_in "$work/start"
close_app
echo "ok: an unusable folder left the window in its start directory"
