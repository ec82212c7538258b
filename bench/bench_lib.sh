# What the comparison scripts share; sourced by them, not run.
# shellcheck shell=bash

# Builds TARGETS... of the bench preset's Release build in BUILD.
bench_build() {
  local build=$1
  shift
  (cd "$(dirname "${BASH_SOURCE[0]}")/.." && cmake --preset bench -B "$build" >/dev/null)
  cmake --build "$build" -j 8 --target "$@" >/dev/null
}

# Sets pin to the taskset prefix for CPUS, or to nothing when CPUS is empty.
# shellcheck disable=SC2034 # pin is the caller's
bench_pin() {
  pin=()
  if [[ -n $1 ]]; then pin=(taskset -c "$1"); fi
}

# Prints the real ImageMagick binary, not a wrapper that might stand in
# front of it; nothing when none is installed.
imagemagick_binary() {
  local candidate dir
  for candidate in magick convert-im6.q16 convert-im6 convert; do
    for dir in /usr/bin /usr/local/bin; do
      if [[ -x $dir/$candidate ]] && ! head -c 200 "$dir/$candidate" | grep -q '^#!'; then
        echo "$dir/$candidate"
        return
      fi
    done
  done
}
