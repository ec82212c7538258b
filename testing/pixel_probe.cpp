/*
 * Reads a pixel straight from its scan line, four bytes at offset x * 4, or first copies it into a
 * one-pixel bitmap and reads that cell the same way.
 */
#include "testing/pixel_probe.h"

#include <cstddef>
#include <cstring>

namespace glyphstrip::testkit {

TPixel StoredPixel(const TBitmap& bitmap, int x, int y) {
  TPixel p;
  std::memcpy(p.data(), bitmap.ScanLine(y) + static_cast<std::size_t>(x) * 4, p.size());
  return p;
}

TPixel DrawnPixel(TBitmap& bitmap, int x, int y) {
  TBitmap cell;
  cell.SetSize(1, 1);
  cell.Canvas().CopyRect(Rect(0, 0, 1, 1), bitmap.Canvas(), Rect(x, y, x + 1, y + 1));
  return StoredPixel(cell, 0, 0);
}

}  // namespace glyphstrip::testkit
