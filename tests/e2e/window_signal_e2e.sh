#!/usr/bin/env bash
# SIGTERM ends the real glyphstrip window as its close box does, with exit
# code 0: once while it waits for input, once while a message box from a
# failed press is up. A press whose save is blocked for good (the strip a
# FIFO whose reader stops reading) keeps the window from closing itself:
# SIGTERM then ends the program by the signal, at once.
#
# usage: window_signal_e2e.sh GLYPHSTRIP
set -euo pipefail

bin=$1

source "$(dirname "$0")/../../scripts/lib/x_session.sh"
require_tools Xvfb xdotool python3

work=$(mktemp -d "${TMPDIR:-/tmp}/glyphstrip-signal-e2e.XXXXXX")
app_pid=
end_programs() {
  [ -n "$app_pid" ] && kill -KILL "$app_pid" 2>/dev/null || true
  exec 3>&- 2>/dev/null || true
  rm -rf "$work"
}
on_exit end_programs
x_session_fail_detail() {
  [ -f "$work/app.log" ] && sed 's/^/  glyphstrip: /' "$work/app.log"
}

start_xvfb "$work"

# An empty folder: the press fails on its first source.
mkdir "$work/app"

# Starts the window in folder $1 (default: the empty one).
start() {
  (cd "${1:-$work/app}" && exec "$bin") >"$work/app.log" 2>&1 &
  app_pid=$!
  window=$(find_window Form1) || fail "no window titled Form1"
}

# Waits at most 10 s for the program to end and checks its exit code: $2,
# 0 unless given.
expect_exit_0() {
  local expected=${2:-0}
  ended() { ! kill -0 "$app_pid" 2>/dev/null; }
  wait_for 100 ended || fail "glyphstrip still runs after SIGTERM ($1)"
  status=0
  wait "$app_pid" || status=$?
  app_pid=
  [ "$status" = "$expected" ] || fail "glyphstrip ended with $status after SIGTERM ($1)"
  echo "ok: SIGTERM $1 ends it with exit code $expected"
}

start
kill -TERM "$app_pid"
expect_exit_0 "while idle"

start
xdotool mousemove --window "$window" 44 17 click 1
find_window glyphstrip >/dev/null || fail "no message box titled glyphstrip"
kill -TERM "$app_pid"
expect_exit_0 "with a message box up"

# Four 200 × 200 sources: the strip (640 KB) is far more than a pipe holds.
mkdir "$work/fifo"
python3 - "$work/fifo" <<'PY'
import struct, sys
w = h = 200
pixels = (b"\x40\x80\xc0" * w) * h
header = b"BM" + struct.pack("<IHHI", 54 + len(pixels), 0, 0, 54)
header += struct.pack("<IiiHHIIiiII", 40, w, h, 1, 24, 0, len(pixels), 0, 0, 0, 0)
for name in ("EMOTION_1_UP", "EMOTION_2_DISABLE", "EMOTION_3_CLICK", "EMOTION_4_DOWN"):
    with open(f"{sys.argv[1]}/{name}.bmp", "wb") as f:
        f.write(header + pixels)
PY
mkfifo "$work/fifo/emotion_glyph.bmp"
# Held open for reading (and never read), so that the save can open it.
exec 3<>"$work/fifo/emotion_glyph.bmp"
start "$work/fifo"
xdotool mousemove --window "$window" 44 17 click 1
blocked() { grep -qs pipe_write /proc/"$app_pid"/task/*/wchan; }
wait_for 100 blocked || fail "the press's save never blocked on the FIFO"
kill -TERM "$app_pid"
expect_exit_0 "with a press's save blocked on a FIFO" $((128 + 15))
exec 3>&-
[ -z "$(find "$work/fifo" -name '.*')" ] || fail "a hidden file was left: $(ls -A "$work/fifo")"
