/*
 * Builds strips pixel by pixel for the tests. MakeStrip asks a callback for each pixel and writes
 * it into a four-byte-per-pixel bitmap; SolidCells passes it a callback that colours by cell and
 * lays the key along the bottom row.
 */
#include "tests/ui/glyph/glyph_test_support.h"

namespace glyphstrip::testkit {

std::unique_ptr<TBitmap> MakeStrip(int width, int height,
                                   const std::function<std::uint32_t(int x, int y)>& argb,
                                   TAlphaFormat alpha) {
  auto bitmap = std::make_unique<TBitmap>();
  // Set while empty, the mode is only recorded; the bytes below stay as given.
  bitmap->SetAlphaFormat(alpha);
  bitmap->SetImage(TImageData::CreateDevice(width, height));
  for (int y = 0; y < height; ++y) {
    std::uint8_t* row = bitmap->ScanLine(y);
    for (int x = 0; x < width; ++x) {
      const std::uint32_t c = argb(x, y);
      // Bytes go in as blue, green, red, alpha, so 0x80402000 is stored as 00 20 40 80.
      row[4 * x] = c & 0xFF;
      row[4 * x + 1] = c >> 8 & 0xFF;
      row[4 * x + 2] = c >> 16 & 0xFF;
      row[4 * x + 3] = c >> 24 & 0xFF;
    }
  }
  return bitmap;
}

std::unique_ptr<TBitmap> SolidCells(int count, int cell_width, int height,
                                    const std::uint32_t* colours, std::uint32_t key) {
  return MakeStrip(count * cell_width, height, [&](int x, int y) {
    return 0xFF000000 | (y == height - 1 ? key : colours[x / cell_width]);
  });
}

}  // namespace glyphstrip::testkit
