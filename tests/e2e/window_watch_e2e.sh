#!/usr/bin/env bash
# The real window with --watch under Xvfb, started as the desktop entry's
# "Open and watch" action starts it: after the first press, a source saved
# the way editors save (written whole to a hidden file beside it, then
# renamed over it) is composed, previewed and saved again, the preview
# showing what a fresh press on the same files shows; a save in place does
# the same; a source that fails brings up the message box, the window goes
# on, and the next good save composes again; closing ends it with 0.
#
# Every step waits for what it needs to see, at most 300 looks 0.1 s apart.
#
# usage: window_watch_e2e.sh GLYPHSTRIP X11_CLOSE DESKTOP_ENTRY EXAMPLES_DIR
#                            REFERENCE_COMPOSE...
set -euo pipefail

bin=$1
close_window=$2
desktop_entry=$3
examples=$4
shift 4
reference=("$@")

source "$(dirname "$0")/../../scripts/lib/x_session.sh"
require_tools Xvfb xdotool import python3

work=$(mktemp -d "${TMPDIR:-/tmp}/glyphstrip-watch-e2e.XXXXXX")
app_pid=
end_programs() {
  [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null || true
  rm -rf "$work"
}
on_exit end_programs
x_session_fail_detail() {
  [ -f "$work/app.log" ] && sed 's/^/  glyphstrip: /' "$work/app.log"
}

states=(EMOTION_1_UP EMOTION_2_DISABLE EMOTION_3_CLICK EMOTION_4_DOWN)

# Saves file $1 as $2 the way most editors do (GLib's file replacement,
# Python's and Qt's safe saves): a hidden temporary file beside it, written
# whole and synced, then renamed over it.
editor_save() {
  python3 - "$1" "$2" <<'PY'
import os, sys, tempfile
data = open(sys.argv[1], "rb").read()
target = sys.argv[2]
fd, temporary = tempfile.mkstemp(dir=os.path.dirname(target) or ".",
                                 prefix="." + os.path.basename(target) + ".")
with os.fdopen(fd, "wb") as f:
    f.write(data)
    f.flush()
    os.fsync(f.fileno())
os.replace(temporary, target)
PY
}

# The reference strip of the sources in $work/app as they are now.
reference_strip() {
  rm -rf "$work/reference"
  mkdir "$work/reference"
  cp "$work/app"/EMOTION_*.bmp "$work/reference/"
  (cd "$work/reference" && "${reference[@]}") || fail "the reference composer failed"
}

strip_is_reference() { cmp -s "$work/app/emotion_glyph.bmp" "$work/reference/emotion_glyph.bmp"; }

# The image control's pixels (158 × 51 at 97, 48 of the client area) of window $1.
image_pixels() { import -window "$1" -crop 158x51+97+48 +repage -depth 8 rgb:-; }

box_gone() { ! xdotool search --all --pid "$app_pid" --onlyvisible --name '^glyphstrip$' >/dev/null; }

start_xvfb "$work"

mkdir "$work/app"
cp "$examples"/EMOTION_{1_UP,2_DISABLE,3_CLICK,4_DOWN}.bmp "$work/app/"

# --- Started as the desktop entry's "Open and watch" -----------------------
action_exec=$(sed -n '/^\[Desktop Action watch\]$/,/^\[/s/^Exec=//p' "$desktop_entry")
[[ "$action_exec" == *--watch*%f* ]] || fail "the watch action runs '$action_exec'"
read -r -a command <<<"$action_exec"
for i in "${!command[@]}"; do
  [ "${command[$i]}" = %f ] && command[$i]="$work/app"
done
(cd "$HOME" && PATH="$(dirname "$bin"):$PATH" exec "${command[@]}") >"$work/app.log" 2>&1 &
app_pid=$!
window=$(find_window Form1 "$app_pid") || fail "no window from: $action_exec"

reference_strip
xdotool mousemove --window "$window" 44 17 click 1
wait_for 300 strip_is_reference || fail "the first press wrote no reference strip"
echo "ok: '$action_exec' opened the folder; the first press wrote the strip"

# --- An editor's save: written beside, renamed over --------------------------
# The down state's picture saved as the disabled one: a different strip.
editor_save "$work/app/EMOTION_4_DOWN.bmp" "$work/app/EMOTION_2_DISABLE.bmp"
reference_strip
wait_for 300 strip_is_reference || fail "the editor's save was not composed and saved"
echo "ok: the editor's save was composed and saved"

# --- A save in place ---------------------------------------------------------
cat "$examples/EMOTION_1_UP.bmp" >"$work/app/EMOTION_3_CLICK.bmp"
reference_strip
wait_for 300 strip_is_reference || fail "the save in place was not composed and saved"
echo "ok: the save in place was composed and saved"

# --- A failing source: the box, once; the window goes on ----------------------
printf 'BM' >"$work/not-a-picture"
editor_save "$work/not-a-picture" "$work/app/EMOTION_1_UP.bmp"
box=$(find_window glyphstrip "$app_pid") || fail "no message box for the failing source"
timeout 30 xdotool windowfocus --sync "$box" || fail "the message box did not take the focus"
xdotool key Return
wait_for 300 box_gone || fail "the message box did not close"
editor_save "$examples/EMOTION_2_DISABLE.bmp" "$work/app/EMOTION_1_UP.bmp"
reference_strip
wait_for 300 strip_is_reference || fail "the good save after a failure was not composed"
box_gone || fail "a message box is up after the good save"
echo "ok: a failing source showed the box; the next good save composed again"

# --- The watched preview is what a fresh press shows ---------------------------
# A second window, without --watch, pressed on the same files and moved
# off the first; once both have repainted, their pictures agree.
(cd "$work/reference" && exec "$bin") >"$work/fresh.log" 2>&1 &
fresh_pid=$!
fresh=$(find_window Form1 "$fresh_pid") || fail "no window for the fresh press"
xdotool windowmove --sync "$fresh" 0 0
xdotool mousemove --window "$fresh" 44 17 click 1
wait_for 300 test -f "$work/reference/emotion_glyph.bmp" || fail "the fresh press wrote nothing"
xdotool mousemove 1000 700
same_preview() {
  image_pixels "$window" >"$work/watched.rgb" && image_pixels "$fresh" >"$work/fresh.rgb" &&
    [ -s "$work/watched.rgb" ] && cmp -s "$work/watched.rgb" "$work/fresh.rgb"
}
wait_for 300 same_preview || fail "the watched window's picture differs from a fresh press's"
"$close_window" "$fresh" || fail "could not ask the fresh window to close"
wait "$fresh_pid" || fail "the fresh window exited with $?"
echo "ok: the watched preview equals a fresh press's"

# --- The window is still usable: a click presses ------------------------------
rm "$work/app/emotion_glyph.bmp"
xdotool mousemove --window "$window" 44 17 click 1
wait_for 300 strip_is_reference || fail "a click after the watched saves wrote no strip"
"$close_window" "$window" || fail "could not ask the window to close"
status=0
wait "$app_pid" || status=$?
app_pid=
[ "$status" = 0 ] || fail "glyphstrip --watch exited with $status"
echo "ok: a click still presses; closed, exit code 0"
