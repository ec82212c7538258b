#!/usr/bin/env bash
# Builds the fuzz preset (clang, libFuzzer, ASan + UBSan) and fuzzes the
# load → compose → save harness.
#   scripts/fuzz.sh ci            about three minutes in all, for CI
#   scripts/fuzz.sh long SECONDS  a longer run of SECONDS per worker
# FUZZ_WORKERS sets the number of parallel workers (default: up to 6).
# Exits non-zero when any worker found a crash, a leak, undefined behaviour,
# a timeout, an out-of-memory input or a break of the memory rule; the inputs
# are left in build/fuzz/artifacts/ and replay with
# build/<preset>/fuzz/compose_fuzz_replay.
#
# The memory rule: the harness counts the heap each load, composition and
# save adds and holds it to the strip's bytes + the largest source's decoded
# bytes + 64 MiB (its images stay below 256 KiB, so about 64 MiB). One
# allocation of 128 MiB or more is a finding of libFuzzer's own
# (-malloc_limit_mb), and so is a process beyond 2 GiB (-rss_limit_mb). No
# input of at most 8 KiB may take 10 seconds (-timeout): a file's cost must
# stay within decoding its rows and a pass over its bytes.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

mode=${1:-}
case "$mode" in
  ci) seconds=150 ;;
  long)
    seconds=${2:?usage: scripts/fuzz.sh long SECONDS}
    [[ "$seconds" =~ ^[0-9]+$ ]] || { echo "SECONDS must be a number" >&2; exit 2; }
    ;;
  *)
    echo "usage: scripts/fuzz.sh ci | long SECONDS" >&2
    exit 2
    ;;
esac

cpus=$(nproc)
workers=${FUZZ_WORKERS:-$((cpus < 6 ? cpus : 6))}

scripts/deps.sh test
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz --target compose_fuzzer -j "$((cpus < 8 ? cpus : 8))"

build=$root/build/fuzz
fuzzer=$build/fuzz/compose_fuzzer
seeds=$build/fuzz/seeds
corpus=$build/corpus
artifacts=$build/artifacts
logs=$build/logs
mkdir -p "$corpus" "$artifacts"
rm -rf "$logs"
mkdir -p "$logs"
stamp=$logs/started
touch "$stamp"

# Workers share the corpus directory and pick up each other's finds.
echo "Fuzzing with $workers workers for ${seconds}s each"
status=0
(
  cd "$logs"
  "$fuzzer" -jobs="$workers" -workers="$workers" \
    -max_total_time="$seconds" -rss_limit_mb=2048 -malloc_limit_mb=128 -timeout=10 -max_len=8192 \
    -dict="$root/fuzz/bmp.dict" -print_final_stats=1 \
    -artifact_prefix="$artifacts/" "$corpus" "$seeds" >/dev/null 2>&1
) || status=$?

runs=$(awk '/^stat::number_of_executed_units:/ { n += $2 } END { print n + 0 }' "$logs"/fuzz-*.log)
echo "Executions: $runs; corpus: $(find "$corpus" -type f | wc -l) inputs"

found=$(find "$artifacts" -type f -newer "$stamp" | sort)
if [ "$status" -ne 0 ] || [ -n "$found" ]; then
  echo "The fuzzer found faults (exit status $status):" >&2
  for f in $found; do echo "  $f" >&2; done
  grep -h -A12 -E "^==[0-9]+==ERROR|runtime error|invariant broken|out-of-memory" "$logs"/fuzz-*.log |
    head -60 >&2 || true
  exit 1
fi
echo "No findings."
