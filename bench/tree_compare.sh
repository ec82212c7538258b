#!/usr/bin/env bash
# Times `glyphstrip-cli tree` on a tree of COUNT glyph sets of S × S sources:
# composing every set (--force) against the floor (one thread reading every
# set's four files and writing its strip's byte count) and against a shell
# loop running ImageMagick's convert once a set; and a run with nothing to
# compose (every strip up to date) against listing the tree with
# `find DIR -type f`. Then the peak memory of a set at the bottom of a chain
# of 2000 folders against the no-change run's. Prints the medians and the
# median of the paired ratios, and exits 1 when a target is missed: tree ≤
# 1.5 × the floor, the ImageMagick loop ≥ 20 × tree, the no-change run ≤
# 1.1 × find, and the chain's peak ≤ 2 × the no-change run's.
#
#   bench/tree_compare.sh [-r RUNS] [-p PEER_RUNS] [-n COUNT] [-s S] [-k alpha32|rgb24]
#                         [-c CPUS] [-b BUILD_DIR] [-w WORK_DIR]
#
#   -c CPUS   run everything under taskset, e.g. -c 0-3
#
# Sources: drawn by the project's own BMP builder (glyphstrip-bench-tree),
# a hundred sets to a folder. The 32-bit sources' corners are clear, so
# tree warns for every set; the warning lines go to /dev/null in the run
# that keeps them, and the others run with -q.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
# shellcheck source=bench/bench_lib.sh
source "$root/bench/bench_lib.sh"
runs=11
peer_runs=3
count=1000
s=32
kind=alpha32
cpus=""
build="$root/build/bench"
work="${TMPDIR:-/tmp}/glyphstrip-tree-compare"

bench_options 17 "n=count s=s k=kind" "$@"

# The bench preset's Release build, of the command line and the timing tools only.
bench_build "$build" glyphstrip-cli glyphstrip-tree-floor glyphstrip-bench-tree glyphstrip-bench-timer

cli="$build/cli/glyphstrip-cli"
floor="$build/bench/glyphstrip-tree-floor"
make_tree="$build/bench/glyphstrip-bench-tree"
timer="$build/bench/glyphstrip-bench-timer"

bench_pin "$cpus"

convert=$(imagemagick_binary)

tree="$work/$kind-$s-$count"
if [[ ! -e $tree/.made || $make_tree -nt $tree/.made ]]; then
  rm -rf "$tree"
  "$make_tree" "$tree" "$count" "$s" "$kind"
  touch "$tree/.made"
fi
sync

# The result first: every set composed, each strip what compose makes of
# its folder, and the floor writing as many bytes.
summary=$("$cli" tree -q --force "$tree")
[[ $summary == "$count composed, 0 up to date, 0 failed" ]] || { echo "tree: $summary" >&2; exit 1; }
"$floor" floor_glyph.bmp "$tree"
for set in g00/s0000 "g$(printf %02d $(((count - 1) / 100)))/s$(printf %04d $((count - 1)))"; do
  (cd "$tree/$set" && "$cli" compose -q -o "$work/expected.bmp")
  cmp "$tree/$set/emotion_glyph.bmp" "$work/expected.bmp"
  [[ $(stat -c %s "$tree/$set/floor_glyph.bmp") == $(stat -c %s "$work/expected.bmp") ]]
done
rm -f "$work/expected.bmp"

loop="$work/convert_loop.sh"
cat >"$loop" <<'LOOP'
#!/usr/bin/env bash
# One convert a set, as a shell script over the tree would run it.
set -euo pipefail
convert=$1
find "$2" -name EMOTION_1_UP.bmp -printf '%h\n' | while read -r d; do
  "$convert" "$d/EMOTION_1_UP.bmp" "$d/EMOTION_2_DISABLE.bmp" "$d/EMOTION_3_CLICK.bmp" \
    "$d/EMOTION_4_DOWN.bmp" -sample "$3x$3!" +append -alpha on -define bmp3:alpha=true \
    "BMP3:$d/convert_glyph.bmp"
done
LOOP

echo "glyphstrip-cli tree on $count sets of $s x $s $kind sources: median of $runs paired runs" \
  "(convert: $peer_runs), cpus ${cpus:-all} ($(nproc) online, tree's default -j" \
  "$("${pin[@]}" nproc)); load $(cut -d' ' -f1-3 /proc/loadavg); $(date -u +%Y-%m-%dT%H:%MZ)"
echo
result=$("${pin[@]}" "$timer" "$runs" "floor==$floor floor_glyph.bmp $tree" \
  "tree-q==$cli tree -q --force $tree" "tree-q-j1==$cli tree -q -j 1 --force $tree")
# The run that prints its warnings, every line thrown away.
warned=$("${pin[@]}" "$timer" "$runs" "floor==$floor floor_glyph.bmp $tree" \
  "tree==$cli tree --force $tree" 2>/dev/null)
# Nothing to compose: every strip is newer than its sources now.
summary=$("$cli" tree -q "$tree")
[[ $summary == "0 composed, $count up to date, 0 failed" ]] || { echo "tree: $summary" >&2; exit 1; }
unchanged=$("${pin[@]}" "$timer" "$runs" "find==find $tree -type f" \
  "tree-unchanged==$cli tree -q $tree")
# One set at the bottom of a chain of 2000 folders.
chain="$work/chain"
if [[ ! -e $chain/.made ]]; then
  rm -rf "$chain"
  bottom=$chain$(printf '/d%.0s' $(seq 2000))
  mkdir -p "$bottom"
  cp "$tree"/g00/s0000/EMOTION_*.bmp "$bottom/"
  touch "$chain/.made"
fi
deep=$("${pin[@]}" "$timer" "$runs" "tree-unchanged==$cli tree -q $tree" \
  "tree-chain==$cli tree -q --force $chain")
peer=""
if [[ -n $convert ]]; then
  peer=$("${pin[@]}" "$timer" "$peer_runs" "floor==$floor floor_glyph.bmp $tree" \
    "convert==bash $loop $convert $tree $s")
fi

field() { awk -v n="$2" -v f="$3" '$1 == n { print $f }' <<<"$1"; }
missed=0
header() {  # what the ratio is to
  printf '| %-28s | %9s | %9s | %9s | %8s |\n' command "median ms" "fastest ms" "x $1" target
  printf '|%s|\n' "------------------------------|-----------|------------|-----------|----------"
}
row() {  # name, timer output, label, target ratio to the reference (or "")
  local ms fast ratio ok=""
  ms=$(field "$2" "$1" 2)
  fast=$(field "$2" "$1" 3)
  ratio=$(field "$2" "$1" 4)
  if [[ -n $4 ]] && ! awk -v r="$ratio" -v t="$4" 'BEGIN { exit !(r <= t) }'; then
    ok=" MISSED"
    missed=1
  fi
  printf '| %-28s | %9s | %10s | %8sx | %8s |%s\n' "$3" "$ms" "$fast" "$ratio" \
    "${4:+<= ${4}x}" "$ok"
}
header floor
row floor "$result" "floor (one thread)" ""
row tree-q "$result" "tree -q --force" 1.5
row tree "$warned" "tree --force (warnings away)" 1.5
row tree-q-j1 "$result" "tree -q -j 1 --force" ""
if [[ -n $peer ]]; then
  row convert "$peer" "convert loop" ""
fi
echo
header find
row find "$unchanged" "find DIR -type f" ""
row tree-unchanged "$unchanged" "tree -q, all up to date" 1.1
if [[ -n $peer ]]; then
  speedup=$(awk -v c="$(field "$peer" convert 2)" -v t="$(field "$result" tree-q 2)" \
    'BEGIN { printf "%.1f", c / t }')
  ok=""
  if ! awk -v x="$speedup" 'BEGIN { exit !(x >= 20) }'; then ok=" MISSED"; missed=1; fi
  echo
  echo "convert loop / tree -q: ${speedup}x (target >= 20x)$ok"
else
  echo
  echo "ImageMagick's convert is not installed; its row is left out"
fi

# Peak memory: the fifth field of the timer's lines, in KiB.
flat_kib=$(field "$deep" tree-unchanged 5)
chain_kib=$(field "$deep" tree-chain 5)
ok=""
if ((chain_kib > 2 * flat_kib)); then ok=" MISSED"; missed=1; fi
echo
echo "peak memory: tree -q, all up to date ${flat_kib} KiB; a set under 2000 folders" \
  "${chain_kib} KiB (target <= 2x)$ok"

echo
if ((missed)); then
  echo "some targets missed"
  exit 1
fi
echo "every target met"
