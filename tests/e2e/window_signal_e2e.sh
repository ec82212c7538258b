#!/usr/bin/env bash
# SIGTERM ends the real glyphstrip window as its close box does, with exit
# code 0: once while it waits for input, once while a message box from a
# failed press is up.
#
# usage: window_signal_e2e.sh GLYPHSTRIP
set -euo pipefail

bin=$1

source "$(dirname "$0")/../../scripts/lib/x_session.sh"
require_tools Xvfb xdotool

work=$(mktemp -d "${TMPDIR:-/tmp}/glyphstrip-signal-e2e.XXXXXX")
app_pid=
end_programs() {
  [ -n "$app_pid" ] && kill -KILL "$app_pid" 2>/dev/null || true
  rm -rf "$work"
}
on_exit end_programs
x_session_fail_detail() {
  [ -f "$work/app.log" ] && sed 's/^/  glyphstrip: /' "$work/app.log"
}

start_xvfb "$work"

# An empty folder: the press fails on its first source.
mkdir "$work/app"

start() {
  (cd "$work/app" && exec "$bin") >"$work/app.log" 2>&1 &
  app_pid=$!
  window=$(find_window Form1) || fail "no window titled Form1"
}

# Waits at most 10 s for the program to end and checks its exit code.
expect_exit_0() {
  ended() { ! kill -0 "$app_pid" 2>/dev/null; }
  wait_for 100 ended || fail "glyphstrip still runs after SIGTERM ($1)"
  status=0
  wait "$app_pid" || status=$?
  app_pid=
  [ "$status" = 0 ] || fail "glyphstrip ended with $status after SIGTERM ($1)"
  echo "ok: SIGTERM $1 ends it with exit code 0"
}

start
kill -TERM "$app_pid"
expect_exit_0 "while idle"

start
xdotool mousemove --window "$window" 44 17 click 1
find_window glyphstrip >/dev/null || fail "no message box titled glyphstrip"
kill -TERM "$app_pid"
expect_exit_0 "with a message box up"
