// Strips built in memory for the glyph and picture tests.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "composer/bitmap/tbitmap.h"

namespace glyphstrip::testkit {

// A width × height bitmap in the display format; bgra(x, y) gives the four
// stored bytes packed as 0xAARRGGBB (A being the fourth byte).
std::unique_ptr<TBitmap> MakeStrip(int width, int height,
                                   const std::function<std::uint32_t(int x, int y)>& argb,
                                   TAlphaFormat alpha = afIgnored);

// A strip of `count` solid cells of cell_width × height: cell k is colours[k]
// (0x00RRGGBB), its bottom row `key` (so each cell's bottom-left pixel is the
// key), all fully opaque.
std::unique_ptr<TBitmap> SolidCells(int count, int cell_width, int height,
                                    const std::uint32_t* colours, std::uint32_t key);

}  // namespace glyphstrip::testkit
