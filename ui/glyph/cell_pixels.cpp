/*
 * Copies a range of a glyph's columns into a TCellRgb and derives the disabled looks from such
 * copies. ReadCell chooses the route: pixels already stored as B, G, R and a fourth byte go
 * straight to ReadPlain, others are first drawn into a temporary bitmap. ReplaceDisabledColors
 * then edits a cell in place, while Emboss leaves its input alone and builds a new one.
 */
#include "ui/glyph/cell_pixels.h"

namespace glyphstrip {

namespace {

constexpr std::uint32_t kWhiteRgb = 0xFFFFFF;
constexpr std::uint32_t kGrayRgb = 0x808080;

// Does not check the storage or the range, so the caller must have established both.
TCellRgb ReadPlain(const TImageData& image, int left, int width) {
  TCellRgb cell{width, image.height, {}};
  cell.rgb.resize(static_cast<std::size_t>(width) * image.height);
  for (int y = 0; y < image.height; ++y) {
    const std::uint8_t* p = image.Row(y) + static_cast<std::size_t>(left) * 4;
    for (int x = 0; x < width; ++x, p += 4) {
      cell.At(x, y) = std::uint32_t{p[2]} << 16 | std::uint32_t{p[1]} << 8 | p[0];
    }
  }
  return cell;
}

}  // namespace

bool HasPlainByteOrder(const TImageData& image) {
  return image.bits_per_pixel == 32 && image.masks[0].mask == 0x00FF0000 &&
         image.masks[1].mask == 0x0000FF00 && image.masks[2].mask == 0x000000FF;
}

std::uint32_t RgbOf(TColor color) {
  const auto c = static_cast<std::uint32_t>(color);
  // Swaps the outer bytes and keeps the middle one: 0x00112233 becomes 0x00332211.
  return (c & 0xFF) << 16 | (c & 0xFF00) | (c >> 16 & 0xFF);
}

TCellRgb ReadCell(TBitmap& glyph, int left, int width) {
  if (HasPlainByteOrder(glyph.Image())) return ReadPlain(glyph.Image(), left, width);
  // Palette, 16-bit, 24-bit and bit-field images: the canvas knows how each
  // converts into the display format, so the cell is copied once through it.
  TBitmap converted;
  converted.SetSize(width, glyph.Height());
  converted.Canvas().CopyRect(Rect(0, 0, width, glyph.Height()), glyph.Canvas(),
                              Rect(left, 0, left + width, glyph.Height()));
  return ReadPlain(converted.Image(), 0, width);
}

void ReplaceDisabledColors(TCellRgb& cell, std::uint32_t transparent, std::uint32_t face,
                           std::uint32_t highlight, std::uint32_t shadow) {
  for (std::uint32_t& c : cell.rgb) {
    // Testing the saved colour keeps a replacement from being replaced again: with a highlight of
    // 0x808080, a white pixel would otherwise go on to become shadow.
    const std::uint32_t original = c;
    if (original == kWhiteRgb) c = highlight;
    if (original == kGrayRgb) c = shadow;
    if (original == transparent) c = face;
  }
}

TCellRgb Emboss(const TCellRgb& cell, std::uint32_t transparent, std::uint32_t face,
                std::uint32_t highlight, std::uint32_t shadow) {
  TCellRgb out{cell.width, cell.height, std::vector<std::uint32_t>(cell.rgb.size(), face)};
  // Stops one short of the last row and column, whose shifted pixels would fall outside the cell.
  for (int y = 0; y + 1 < cell.height; ++y) {
    for (int x = 0; x + 1 < cell.width; ++x) {
      if (cell.At(x, y) != transparent) out.At(x + 1, y + 1) = highlight;
    }
  }
  // Shadow wins where the two overlap: in a 3 by 3 cell with shape pixels (0,0) and (1,1), both
  // end as shadow and only (2,2) stays highlight.
  for (int y = 0; y < cell.height; ++y) {
    for (int x = 0; x < cell.width; ++x) {
      if (cell.At(x, y) != transparent) out.At(x, y) = shadow;
    }
  }
  return out;
}

}  // namespace glyphstrip
