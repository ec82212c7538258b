# What the comparison scripts share; sourced by them, not run.
# shellcheck shell=bash

# Builds TARGETS... of the bench preset's Release build in BUILD.
bench_build() {
  local build=$1
  shift
  (cd "$(dirname "${BASH_SOURCE[0]}")/.." && cmake --preset bench -B "$build" >/dev/null)
  cmake --build "$build" -j 8 --target "$@" >/dev/null
}

# The options every comparison takes, and the script's own: -r RUNS,
# -p PEER_RUNS, -c CPUS, -b BUILD_DIR and -w WORK_DIR set runs, peer_runs,
# cpus, build and work; OWN names the others as "letter=variable ...", each
# taking a value. -h or an unknown option prints lines 2 … USAGE_END of the
# script's header and exits 2. The build and work folders come out absolute.
#   bench_options USAGE_END OWN "$@"
# shellcheck disable=SC2034 # the variables are the caller's
bench_options() {
  local usage_end=$1 own=$2
  shift 2
  local letters="r:p:c:b:w:h" pair opt
  declare -A named=()
  for pair in $own; do
    named[${pair%%=*}]=${pair#*=}
    letters+="${pair%%=*}:"
  done
  local OPTIND=1
  while getopts "$letters" opt; do
    case $opt in
      r) runs=$OPTARG ;;
      p) peer_runs=$OPTARG ;;
      c) cpus=$OPTARG ;;
      b) build=$OPTARG ;;
      w) work=$OPTARG ;;
      *)
        if [[ -n ${named[$opt]:-} ]]; then
          printf -v "${named[$opt]}" '%s' "$OPTARG"
        else
          sed -n "2,${usage_end}p" "$0" | sed 's/^# \{0,1\}//'
          exit 2
        fi
        ;;
    esac
  done
  build=$(realpath -m "$build")
  work=$(realpath -m "$work")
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
