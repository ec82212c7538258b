#!/usr/bin/env bash
# Renders the application icon's PNG sizes from the same shapes as
# glyphstrip.svg, with ImageMagick's own drawing (no SVG renderer needed).
set -euo pipefail
cd "$(dirname "$0")"
for size in 16 32 48 256; do
  convert -size 256x256 xc:none \
    -fill '#e8e8e8' -stroke '#606060' -strokewidth 6 -draw 'roundrectangle 8,72 248,184 16,16' \
    -stroke none \
    -fill '#2e86de' -draw 'rectangle 24,100 67,155' \
    -fill '#a0a0a0' -draw 'rectangle 80,100 123,155' \
    -fill '#e67e22' -draw 'rectangle 136,100 179,155' \
    -fill '#27ae60' -draw 'rectangle 192,100 235,155' \
    -resize "${size}x${size}" -strip "PNG32:glyphstrip-${size}.png"
done
