#!/usr/bin/env bash
# SIGTERM ends the real glyphstrip window as its close box does, with exit
# code 0: once while it waits for input, once while a message box from a
# failed press is up.
#
# usage: window_signal_e2e.sh GLYPHSTRIP
set -euo pipefail

bin=$1

for tool in Xvfb xdotool; do
  if ! command -v "$tool" >/dev/null; then
    echo "SKIP: $tool is not installed"
    exit 77
  fi
done

work=$(mktemp -d "${TMPDIR:-/tmp}/glyphstrip-signal-e2e.XXXXXX")
xvfb_pid=
app_pid=
cleanup() {
  [ -n "$app_pid" ] && kill -KILL "$app_pid" 2>/dev/null || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

fail() {
  echo "FAIL: $*" >&2
  [ -f "$work/app.log" ] && sed 's/^/  glyphstrip: /' "$work/app.log" >&2
  exit 1
}

wait_for() {
  local tries=$1
  shift
  for ((i = 0; i < tries; i++)); do
    if "$@"; then return 0; fi
    sleep 0.1
  done
  return 1
}

Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
xvfb_pid=$!
wait_for 100 test -s "$work/display" || fail "Xvfb did not start"
export DISPLAY=":$(head -n1 "$work/display")"
export QT_QPA_PLATFORM=xcb
unset WAYLAND_DISPLAY

# An empty folder: the press fails on its first source.
mkdir "$work/app"

start() {
  (cd "$work/app" && exec "$bin") >"$work/app.log" 2>&1 &
  app_pid=$!
  window=$(timeout 20 xdotool search --sync --onlyvisible --name '^Form1$' | head -n1) ||
    fail "no window titled Form1"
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
timeout 20 xdotool search --sync --onlyvisible --name '^glyphstrip$' >/dev/null ||
  fail "no message box titled glyphstrip"
kill -TERM "$app_pid"
expect_exit_0 "with a message box up"
