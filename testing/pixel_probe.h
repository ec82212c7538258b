// Reading single pixels of a bitmap in tests: as stored, and as drawn into
// the display format.
#pragma once

#include <array>
#include <cstdint>

#include "composer/bitmap/tbitmap.h"

namespace glyphstrip::testkit {

using TPixel = std::array<std::uint8_t, 4>;  // B, G, R, fourth byte

// The four stored bytes of pixel (x, y) of a 32-bit image, row y from the top.
TPixel StoredPixel(const TBitmap& bitmap, int x, int y);

// Pixel (x, y) of any image as CopyRect draws it into a 1 × 1 display-format cell.
TPixel DrawnPixel(TBitmap& bitmap, int x, int y);

}  // namespace glyphstrip::testkit
