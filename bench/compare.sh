#!/usr/bin/env bash
# Times `glyphstrip-cli compose` against the floor — reading the four sources
# through a 1 MiB buffer and writing the strip's byte count — in alternating
# runs, and ImageMagick's convert doing the same job when it is installed.
# Prints the medians, the median of the paired ratios, and peak memory as
# /usr/bin/time -v reports it, and exits 1 when a target is missed.
#
#   bench/compare.sh [-r RUNS] [-p PEER_RUNS] [-s "64 1024 4096"] [-k "alpha32 rgb24"]
#                    [-P "64 1024 4096"] [-c CPUS] [-b BUILD_DIR] [-w WORK_DIR]
#
#   -c CPUS   run everything under taskset, e.g. -c 0,1 for a 2-core machine
#   -P SIZES  the PNG rows' sizes ("" for none)
#
# Sources: up and clicked S × S, disabled 1.5 S, down 0.5 S, drawn by the
# project's own BMP builder (glyphstrip-bench-sources). The PNG rows take the
# alpha32 images as RGBA PNG files and write the strip as PNG and as BMP,
# against a floor that only decodes and encodes with libpng
# (glyphstrip-png-floor) and against ImageMagick and Pillow.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
# shellcheck source=bench/bench_lib.sh
source "$root/bench/bench_lib.sh"
runs=11
peer_runs=5
sizes="64 1024 4096"
kinds="alpha32 rgb24"
png_sizes="64 1024 4096"
cpus=""
build="$root/build/bench"
work="${TMPDIR:-/tmp}/glyphstrip-compare"

bench_options 19 "s=sizes k=kinds P=png_sizes" "$@"

# The bench preset's Release build, of the command line and the timing tools only.
bench_build "$build" glyphstrip-cli glyphstrip-floor glyphstrip-bench-sources \
  glyphstrip-bench-timer glyphstrip-png-floor

cli="$build/cli/glyphstrip-cli"
floor="$build/bench/glyphstrip-floor"
make_sources="$build/bench/glyphstrip-bench-sources"
timer="$build/bench/glyphstrip-bench-timer"
names="EMOTION_1_UP.bmp EMOTION_2_DISABLE.bmp EMOTION_3_CLICK.bmp EMOTION_4_DOWN.bmp"

bench_pin "$cpus"

convert=$(imagemagick_binary)

mkdir -p "$work"
# The stock policy refuses images wider than 16 000 pixels and spills
# anything over 256 MiB to disk; this one lets the strip stay in memory.
mkdir -p "$work/magick-policy"
cat >"$work/magick-policy/policy.xml" <<'EOF'
<policymap>
  <policy domain="resource" name="memory" value="8GiB"/>
  <policy domain="resource" name="map" value="8GiB"/>
  <policy domain="resource" name="width" value="1MP"/>
  <policy domain="resource" name="height" value="1MP"/>
  <policy domain="resource" name="area" value="4GP"/>
  <policy domain="resource" name="disk" value="16GiB"/>
</policymap>
EOF
export MAGICK_CONFIGURE_PATH="$work/magick-policy"

peak_kib() {  # peak resident set of one run of "$@", from /usr/bin/time -v
  local log
  log=$(mktemp)
  "${pin[@]}" /usr/bin/time -v "$@" 2>"$log" >/dev/null
  sed -n 's/.*Maximum resident set size (kbytes): //p' "$log"
  rm -f "$log"
}

mib() { awk -v k="$1" 'BEGIN { printf "%.0f", k / 1024 }'; }

echo "glyphstrip-cli compose against the floor: median of $runs paired runs (convert: $peer_runs)," \
  "cpus ${cpus:-all} ($(nproc) online); $(date -u +%Y-%m-%dT%H:%MZ)"
if [[ -n $convert ]]; then
  echo "peer: $convert (-sample to the cell, +append, 32-bit BMP)"
else
  echo "peer: ImageMagick's convert is not installed; its columns are left empty"
fi
echo
printf '| %-5s | %-7s | %8s | %8s | %9s | %6s | %10s | %13s | %8s | %9s | %8s | %8s |\n' \
  S sources "floor ms" "cli ms" cli/floor target "convert ms" convert/floor \
  "cli MiB" "bound MiB" "floor MiB" "conv MiB"
printf '|%s|\n' "-------|---------|----------|----------|-----------|--------|------------|---------------|----------|-----------|----------|----------"

missed=0
for kind in $kinds; do
  for s in $sizes; do
    dir="$work/$kind-$s"
    mkdir -p "$dir"
    # Drawn again only when the drawing program changed; written out to the
    # disk before timing, so no write-back of them runs beside the timed runs.
    if [[ ! -e $dir/.made || $make_sources -nt $dir/.made ]]; then
      "$make_sources" "$dir" "$s" "$kind"
      touch "$dir/.made"
    fi
    sync
    cd "$dir"

    # The peer runs in a call of its own: a run that holds a gigabyte and
    # gives it back changes what fresh memory costs the runs after it.
    result=$("${pin[@]}" "$timer" "$runs" "floor=floor.bmp=$floor floor.bmp $names" \
      "cli=emotion_glyph.bmp=$cli compose -q -o emotion_glyph.bmp")
    floor_ms=$(awk '$1 == "floor" { print $2 }' <<<"$result")
    cli_ms=$(awk '$1 == "cli" { print $2 }' <<<"$result")
    ratio=$(awk '$1 == "cli" { print $4 }' <<<"$result")
    conv_ms=""
    conv_ratio=""
    if [[ -n $convert ]]; then
      peer=$("${pin[@]}" "$timer" "$peer_runs" "floor=floor.bmp=$floor floor.bmp $names" \
        "convert=convert.bmp=$convert $names -sample ${s}x${s}! +append -alpha on -define bmp3:alpha=true BMP3:convert.bmp")
      conv_ms=$(awk '$1 == "convert" { print $2 }' <<<"$peer")
      conv_ratio=$(awk '$1 == "convert" { print $4 }' <<<"$peer")
    fi

    rm -f floor.bmp emotion_glyph.bmp convert.bmp
    floor_peak=$(peak_kib "$floor" floor.bmp $names)
    cli_peak=$(peak_kib "$cli" compose -q -o emotion_glyph.bmp)
    conv_peak=""
    if [[ -n $convert ]]; then
      # shellcheck disable=SC2086
      conv_peak=$(mib "$(peak_kib "$convert" $names -sample "${s}x${s}!" +append -alpha on \
        -define bmp3:alpha=true BMP3:convert.bmp)")
    fi
    rm -f floor.bmp emotion_glyph.bmp convert.bmp

    # The largest source (disabled, 1.5 S) as decoded, plus 32 MiB: the
    # strip is never held.
    side=$((s * 3 / 2))
    bits=32
    if [[ $kind == rgb24 ]]; then bits=24; fi
    bound_kib=$(((((side * bits + 31) / 32) * 4 * side) / 1024 + 32768))

    target=1.3
    if ((s <= 64)); then target=1.5; fi
    ok=$(awk -v r="$ratio" -v t="$target" -v p="$cli_peak" -v b="$bound_kib" \
      'BEGIN { print (r <= t && p <= b) ? "" : " MISSED" }')
    if [[ -n $ok ]]; then missed=1; fi

    printf '| %-5s | %-7s | %8s | %8s | %8sx | %5sx | %10s | %13s | %8s | %9s | %8s | %8s |%s\n' \
      "$s" "$kind" "$floor_ms" "$cli_ms" "$ratio" "$target" "${conv_ms:--}" \
      "${conv_ratio:+${conv_ratio}x}" "$(mib "$cli_peak")" "$(mib "$bound_kib")" \
      "$(mib "$floor_peak")" "${conv_peak:--}" "$ok"
  done
done

if [[ -n $png_sizes ]]; then
  png_floor="$build/bench/glyphstrip-png-floor"
  pillow_script="$root/bench/pillow_compose.py"
  python=/usr/bin/python3
  [[ -x $python ]] || python=python3
  pillow=""
  if "$python" -c "import PIL" 2>/dev/null; then pillow=$python; fi
  png_names="EMOTION_1_UP.png EMOTION_2_DISABLE.png EMOTION_3_CLICK.png EMOTION_4_DOWN.png"
  echo
  echo "PNG sources (RGBA): glyphstrip-cli compose against the PNG floor (libpng decode, level-6" \
    "encode on one thread), ImageMagick and Pillow; median ms of $runs runs (peers: $peer_runs)"
  echo
  echo "(pillow bytes: Pillow's default save of the cli strip's own pixels; rule MiB: the memory" \
    "target, the largest source decoded + 32 MiB)"
  printf '| %-5s | %-3s | %8s | %8s | %9s | %6s | %10s | %9s | %10s | %11s | %8s | %8s |\n' \
    S out "floor ms" "cli ms" cli/floor target "convert ms" "pillow ms" "cli bytes" \
    "pillow bytes" "cli MiB" "rule MiB"
  printf '|%s|\n' "-------|-----|----------|----------|-----------|--------|------------|-----------|------------|-------------|----------|----------"
  for s in $png_sizes; do
    dir="$work/png-$s"
    mkdir -p "$dir"
    if [[ ! -e $dir/.made || $make_sources -nt $dir/.made ]]; then
      "$make_sources" "$dir" "$s" png
      touch "$dir/.made"
    fi
    sync
    cd "$dir"
    for ext in png bmp; do
      # shellcheck disable=SC2086
      result=$("${pin[@]}" "$timer" "$runs" "floor=floor.$ext=$png_floor floor.$ext $png_names" \
        "cli=cli.$ext=$cli compose -q -o cli.$ext $png_names")
      floor_ms=$(awk '$1 == "floor" { print $2 }' <<<"$result")
      cli_ms=$(awk '$1 == "cli" { print $2 }' <<<"$result")
      ratio=$(awk '$1 == "cli" { print $4 }' <<<"$result")
      cli_peak=$(awk '$1 == "cli" { print $5 }' <<<"$result")
      cli_bytes=$(stat -c %s "cli.$ext")
      peers=()
      if [[ -n $convert ]]; then
        magick_out="PNG32:convert.$ext"
        [[ $ext == bmp ]] && magick_out="-define bmp3:alpha=true BMP3:convert.$ext"
        peers+=("convert=convert.$ext=$convert $png_names -sample ${s}x${s}! +append -alpha on $magick_out")
      fi
      if [[ -n $pillow ]]; then
        peers+=("pillow=pillow.$ext=$pillow $pillow_script pillow.$ext $png_names")
      fi
      conv_ms=""
      pil_ms=""
      pil_bytes=""
      if ((${#peers[@]})); then
        peer=$("${pin[@]}" "$timer" "$peer_runs" "cli=cli.$ext=$cli compose -q -o cli.$ext $png_names" \
          "${peers[@]}")
        conv_ms=$(awk '$1 == "convert" { print $2 }' <<<"$peer")
        pil_ms=$(awk '$1 == "pillow" { print $2 }' <<<"$peer")
      fi
      # The size rule compares Pillow's default encoding of the same pixels.
      if [[ -n $pillow && $ext == png ]]; then
        "$pillow" -c 'import sys; from PIL import Image; Image.open(sys.argv[1]).save(sys.argv[2])' \
          cli.png resaved.png
        pil_bytes=$(stat -c %s resaved.png)
        rm -f resaved.png
      fi
      side=$((s * 3 / 2))
      rule_kib=$(((4 * side * side) / 1024 + 32768))
      # Ahead of every peer; within 1.3x the floor from 1024 on; a PNG strip
      # no larger than Pillow's; peak memory within the rule.
      ok=$(awk -v c="$cli_ms" -v m="${conv_ms:-1e18}" -v p="${pil_ms:-1e18}" -v r="$ratio" \
        -v s="$s" -v cb="$cli_bytes" -v pb="${pil_bytes:-1e18}" -v ext="$ext" \
        -v peak="$cli_peak" -v rule="$rule_kib" \
        'BEGIN { bad = c >= m || c >= p || (s >= 1024 && r > 1.3) || (ext == "png" && cb > pb) ||
                       peak > rule;
                 print bad ? " MISSED" : "" }')
      if [[ -n $ok ]]; then missed=1; fi
      printf '| %-5s | %-3s | %8s | %8s | %8sx | %6s | %10s | %9s | %10s | %11s | %8s | %8s |%s\n' \
        "$s" "$ext" "$floor_ms" "$cli_ms" "$ratio" "$( ((s >= 1024)) && echo 1.3x || echo -)" \
        "${conv_ms:--}" "${pil_ms:--}" "$cli_bytes" "${pil_bytes:--}" "$(mib "$cli_peak")" \
        "$(mib "$rule_kib")" "$ok"
      rm -f floor.$ext cli.$ext convert.$ext pillow.$ext
    done
  done
fi

echo
if ((missed)); then
  echo "some targets missed"
  exit 1
fi
echo "every target met (time ratio and peak memory)"
