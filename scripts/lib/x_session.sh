# A private X server (and, when asked, a window manager) for scripts that
# drive the real window: the end-to-end tests and the README's screenshots.
# Sourced, not run. Every process it starts is ended on exit; callers that
# need their own clean-up add it with `on_exit`.

x_session_pids=()
x_session_exit_hooks=()

x_session_cleanup() {
  local hook pid
  for hook in "${x_session_exit_hooks[@]}"; do "$hook" || true; done
  for pid in "${x_session_pids[@]}"; do kill "$pid" 2>/dev/null || true; done
}
trap x_session_cleanup EXIT

# Runs `$1` (a function name) when the script exits, before the X server ends.
on_exit() { x_session_exit_hooks+=("$1"); }

# Ends the script with a message; callers may define `x_session_fail_detail`
# to add what helps (a program's log).
fail() {
  echo "FAIL: $*" >&2
  if declare -F x_session_fail_detail >/dev/null; then x_session_fail_detail >&2; fi
  exit 1
}

# Each named tool must be installed. CI installs all of them
# (scripts/deps.sh test), so there a missing one is a fault; elsewhere the
# test is skipped (status 77).
require_tools() {
  local tool
  for tool in "$@"; do
    command -v "$tool" >/dev/null && continue
    [ -n "${CI:-}" ] && fail "$tool is not installed"
    echo "SKIP: $tool is not installed"
    exit 77
  done
}

# Polls `$@` every 0.1 s until it succeeds, for at most $1 tries.
wait_for() {
  local tries=$1
  shift
  for ((i = 0; i < tries; i++)); do
    if "$@"; then return 0; fi
    sleep 0.1
  done
  return 1
}

# Starts Xvfb on a free display (1024 × 768) and points DISPLAY and Qt at it.
# $1: a folder for its display number and log. The server writes its number
# once it takes connections. It never resets: by default it does each time
# its last client leaves, and a program connecting meanwhile is refused
# ("Failed to open the display"), which is what ended a test now and then
# between two programs.
start_xvfb() {
  local dir=$1
  x_session_dir=$dir
  Xvfb -displayfd 3 -noreset -screen 0 1024x768x24 -nolisten tcp 3>"$dir/display" \
    2>"$dir/xvfb.log" &
  x_session_pids+=($!)
  wait_for 300 test -s "$dir/display" || fail "Xvfb did not start: $(cat "$dir/xvfb.log")"
  export DISPLAY=":$(head -n1 "$dir/display")"
  export QT_QPA_PLATFORM=xcb
  unset WAYLAND_DISPLAY
}

wm_runs() { xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; }

# Starts openbox on the X server (after start_xvfb; its log goes beside
# Xvfb's) and waits until it manages windows, or has ended: up to 30 s, since
# its first start on a fresh machine, beside a busy test run, once took more
# than 10.
start_openbox() {
  openbox >"$x_session_dir/openbox.log" 2>&1 &
  local pid=$!
  x_session_pids+=("$pid")
  openbox_settled() { wm_runs || ! kill -0 "$1" 2>/dev/null; }
  wait_for 300 openbox_settled "$pid" && wm_runs ||
    fail "openbox did not start: $(cat "$x_session_dir/openbox.log")"
}

# The id of a visible window titled exactly $1 (of process $2 when given),
# waited for at most 30 s. Naming the process keeps a window of an earlier
# run of the same program, not yet gone, from being taken for the new one.
find_window() {
  local match=(--name "^$1\$") i
  [ $# -lt 2 ] || match=(--all --pid "$2" "${match[@]}")
  for ((i = 0; i < 300; i++)); do
    xdotool search --onlyvisible --limit 1 "${match[@]}" 2>/dev/null && return 0
    sleep 0.1
  done
  return 1
}
