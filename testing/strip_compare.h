// Comparing a composition's fast form with its plain one.
#pragma once

#include <string>

#include "composer/bitmap/tbitmap.h"

namespace glyphstrip::testkit {

// Empty when the two bitmaps have the same size, alpha mode and pixels;
// else the first difference, a pixel's as "pixel (x, y): expected 0x…,
// actual 0x…" (B in the low byte).
std::string StripDifference(const TBitmap& expected, const TBitmap& actual);

}  // namespace glyphstrip::testkit
