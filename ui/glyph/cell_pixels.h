// The pixel steps behind a button's prepared cells: reading one cell of a
// glyph as plain colours, the disabled recolouring, the embossed image and
// the colour key. Colours here are 0x00RRGGBB; alpha never takes part.
#pragma once

#include <cstdint>
#include <vector>

#include "composer/base/graphics_types.h"
#include "composer/bitmap/tbitmap.h"

namespace glyphstrip {

// A cell's colours, row-major from the top.
struct TCellRgb {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> rgb;

  std::uint32_t& At(int x, int y) { return rgb[static_cast<std::size_t>(y) * width + x]; }
  std::uint32_t At(int x, int y) const { return rgb[static_cast<std::size_t>(y) * width + x]; }
  std::uint32_t BottomLeft() const { return At(0, height - 1); }
};

// 32-bit pixels stored as B, G, R and a fourth byte: readable in place.
bool HasPlainByteOrder(const TImageData& image);

// $00BBGGRR (flags in the high byte dropped) to 0x00RRGGBB.
std::uint32_t RgbOf(TColor color);

// Columns left .. left + width − 1 of `glyph`, all its rows. 32-bit images
// with the usual byte order are read in place (B, G, R; the fourth byte is
// ignored); any other storage goes through one canvas copy of the cell.
// The range must lie inside the glyph.
TCellRgb ReadCell(TBitmap& glyph, int left, int width);

// The three exact-colour replacements of a disabled cell, each matched on
// the unchanged colours, a later one winning: white → highlight, clGray →
// shadow, `transparent` → face.
void ReplaceDisabledColors(TCellRgb& cell, std::uint32_t transparent, std::uint32_t face,
                           std::uint32_t highlight, std::uint32_t shadow);

// The single-cell disabled image: face everywhere, the shape (pixels other
// than `transparent`) in highlight one pixel right and down, then in shadow
// in place.
TCellRgb Emboss(const TCellRgb& cell, std::uint32_t transparent, std::uint32_t face,
                std::uint32_t highlight, std::uint32_t shadow);

}  // namespace glyphstrip
