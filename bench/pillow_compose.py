#!/usr/bin/env python3
"""Pillow doing glyphstrip-cli compose's job, as a peer for bench/compare.sh:
the cell size of the first source, every source scaled into its cell by
nearest neighbour, side by side in an RGBA strip, saved with Pillow's
defaults (PNG or BMP by the output's extension).

    pillow_compose.py OUT FILE...
"""
import sys

from PIL import Image


def main():
    out, names = sys.argv[1], sys.argv[2:]
    sources = [Image.open(name) for name in names]
    w, h = sources[0].size
    strip = Image.new("RGBA", (w * len(sources), h))
    for i, source in enumerate(sources):
        strip.paste(source.convert("RGBA").resize((w, h), Image.NEAREST), (i * w, 0))
    strip.save(out)


if __name__ == "__main__":
    main()
