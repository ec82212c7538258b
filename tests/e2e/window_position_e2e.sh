#!/usr/bin/env bash
# Where the real glyphstrip window's frame appears under one window manager,
# on Xvfb (1024 × 768). MANAGER is openbox or a mode of frame_wm:
#   openbox, answer    the manager tells the frame beforehand, so the frame
#                      is mapped centred and never moves afterwards
#   silent, unlisted,  the manager does not tell it (it ignores the request,
#   plain              does not list it, or knows no EWMH at all), so the
#                      frame may be moved once it is known, and ends centred
# Centred: the frame's own outer size, (screen − frame) / 2 on each axis.
# frame_log follows the frame from its creation to its end (after the window
# is closed), so a move that comes at once after the mapping is seen too.
#
# usage: window_position_e2e.sh MANAGER GLYPHSTRIP FRAME_WM FRAME_LOG X11_CLOSE
set -euo pipefail

manager=$1
bin=$2
frame_wm=$3
frame_log=$4
close_window=$5

source "$(dirname "$0")/../../scripts/lib/x_session.sh"
require_tools Xvfb xdotool xwininfo xprop
[ "$manager" != openbox ] || require_tools openbox

work=$(mktemp -d "${TMPDIR:-/tmp}/glyphstrip-position-e2e.XXXXXX")
app_pid=
end_programs() {
  [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null || true
  rm -rf "$work"
}
on_exit end_programs
x_session_fail_detail() {
  local log
  for log in wm frames app; do
    [ -f "$work/$log.log" ] && sed "s/^/  $log: /" "$work/$log.log"
  done
}

start_xvfb "$work"
case "$manager" in
  openbox) start_openbox ;;
  answer | silent | unlisted | plain)
    "$frame_wm" "$manager" >"$work/wm.log" 2>&1 &
    x_session_pids+=($!)
    wait_for 300 grep -qx ready "$work/wm.log" || fail "frame_wm $manager did not start"
    ;;
  *) fail "no such window manager: $manager" ;;
esac
"$frame_log" >"$work/frames.log" 2>&1 &
x_session_pids+=($!)
wait_for 300 grep -qx ready "$work/frames.log" || fail "frame_log did not start"

mkdir "$work/app"
(cd "$work/app" && exec "$bin") >"$work/app.log" 2>&1 &
app_pid=$!
window=$(find_window Form1 "$app_pid") || fail "no window titled Form1"

# The frame: the window's ancestor that is a child of the root (a manager
# may nest the window deeper than one level).
root=$(($(xwininfo -root | sed -n 's/.*Window id: \(0x[0-9a-f]*\).*/\1/p')))
frame=$window
for _ in 1 2 3 4 5 6 7 8; do
  parent=$(xwininfo -id "$frame" -tree | sed -n 's/^ *Parent window id: \(0x[0-9a-f]*\).*/\1/p')
  [ -n "$parent" ] || fail "no parent found for window $frame"
  [ "$((parent))" != "$root" ] || break
  frame=$((parent))
done
[ "$frame" != "$window" ] || fail "$manager did not frame the window"

# Closing the window ends the frame; every move of it comes before its end.
"$close_window" "$window" || fail "could not ask the window to close"
status=0
wait "$app_pid" || status=$?
app_pid=
[ "$status" = 0 ] || fail "glyphstrip exited with $status"
wait_for 300 grep -qx "destroy $frame" "$work/frames.log" || fail "the frame never ended"

# Each place of the frame, from its mapping to its end: X Y W H.
places=$(awk -v f="$frame" '($1 == "map" || $1 == "configure") && $2 == f { print $3, $4, $5, $6 }' \
  "$work/frames.log")
[ -n "$places" ] || fail "the frame was never mapped"
read -r screen_w screen_h < <(xdotool getdisplaygeometry)
# "X,Y" when the place X Y W H is centred; otherwise "X,Y, centred would be ...".
judge() {
  local want="$(((screen_w - $3) / 2)),$(((screen_h - $4) / 2))"
  [ "$1,$2" = "$want" ] && echo "$1,$2" || echo "$1,$2 (${3}x$4), centred would be $want"
}
first=$(judge $(head -n1 <<<"$places"))
last=$(judge $(tail -n1 <<<"$places"))
trail=$(awk '{ printf "%s%s,%s", (NR > 1 ? " -> " : ""), $1, $2 }' <<<"$places")

# The silent manager is asked and never answers: the window waited for it.
if [ "$manager" = silent ]; then
  grep -qx "request $window" "$work/wm.log" || fail "the window never asked silent for its frame"
fi
case "$manager" in
  openbox | answer)
    [[ "$first" != *centred* ]] || fail "under $manager the frame was first mapped at $first"
    [ "$(awk '{ print $1, $2 }' <<<"$places" | sort -u | wc -l)" = 1 ] ||
      fail "under $manager the frame moved after its mapping: $trail"
    echo "ok: under $manager the frame was mapped centred at $first and stayed"
    ;;
  *)
    [[ "$last" != *centred* ]] || fail "under $manager the frame ended at $last (places: $trail)"
    echo "ok: under $manager the frame ended centred at $last (places: $trail)"
    ;;
esac
