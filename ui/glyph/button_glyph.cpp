/*
 * Picks, recolours and keys the cell image for a button state. A table maps state and cell count
 * to a cell and a recipe, and the result stays in one slot per state. Changing the glyph, the
 * count or the colours empties the slots, and the next request fills its own again.
 */
#include "ui/glyph/button_glyph.h"

#include "ui/glyph/cell_pixels.h"

namespace glyphstrip {

namespace {

enum TCellRecipe : std::uint8_t { kAsIs, kRecolored, kEmbossed };

struct TCellChoice {
  int cell;
  TCellRecipe recipe;
};

// [state][count − 1]: the cell a state shows and how it is made. bsDown
// falls back to the up cell below three cells; a missing cell is cell 0;
// a lone cell is embossed for bsDisabled.
constexpr TCellChoice kCellTable[4][4] = {
    /* bsUp        */ {{0, kAsIs}, {0, kAsIs}, {0, kAsIs}, {0, kAsIs}},
    /* bsDisabled  */ {{0, kEmbossed}, {1, kRecolored}, {1, kRecolored}, {1, kRecolored}},
    /* bsDown      */ {{0, kAsIs}, {0, kAsIs}, {2, kAsIs}, {2, kAsIs}},
    /* bsExclusive */ {{0, kAsIs}, {0, kAsIs}, {0, kAsIs}, {3, kAsIs}},
};

// Runs after the recipe, so the key is the bottom-left colour of the finished cell, and every
// pixel of that colour becomes transparent.
TPreparedCell Keyed(const TCellRgb& cell) {
  TPreparedCell out{cell.width, cell.height, {}, cell.BottomLeft()};
  out.argb.reserve(cell.rgb.size());
  for (const std::uint32_t c : cell.rgb) out.argb.push_back(c == out.key_rgb ? 0 : 0xFF000000 | c);
  return out;
}

}  // namespace

bool TButtonGlyph::SetNumGlyphs(int count) {
  // The cast wraps first: 257 becomes 1, 256 becomes 0 and is ignored, and -1 becomes 255, then 4.
  int value = static_cast<std::uint8_t>(count);
  if (value == 0) return false;
  if (value > 4) value = 4;
  if (value == num_glyphs_) return false;
  num_glyphs_ = value;
  Invalidate();
  return true;
}

void TButtonGlyph::AssignGlyph(const TBitmap& source) {
  glyph_.Assign(source);
  Invalidate();
}

int TButtonGlyph::CellWidth() const {
  // Rounds down: 10 pixels in 4 cells give width 2, leaving two columns unused.
  return glyph_.Width() / num_glyphs_;
}

const TPreparedCell* TButtonGlyph::Prepared(TButtonState state, const TSystemColors& colors) {
  if (glyph_.Empty() || CellWidth() == 0) return nullptr;
  if (colors != prepared_colors_) {
    Invalidate();
    prepared_colors_ = colors;
  }
  auto& slot = prepared_[state];
  if (!slot) slot = Prepare(state, colors);
  // The pointer leads into the slot, so Invalidate ends its validity.
  return &*slot;
}

TPreparedCell TButtonGlyph::Prepare(TButtonState state, const TSystemColors& colors) {
  // The count stays within 1 to 4, which keeps this index in the table.
  const TCellChoice choice = kCellTable[state][num_glyphs_ - 1];
  const int width = CellWidth();
  TCellRgb cell = ReadCell(glyph_, choice.cell * width, width);
  const std::uint32_t transparent = RgbOf(glyph_.TransparentColor());
  const std::uint32_t face = RgbOf(colors.btn_face);
  const std::uint32_t highlight = RgbOf(colors.btn_highlight);
  const std::uint32_t shadow = RgbOf(colors.btn_shadow);
  switch (choice.recipe) {
    case kAsIs:
      break;
    case kRecolored:
      ReplaceDisabledColors(cell, transparent, face, highlight, shadow);
      break;
    case kEmbossed:
      cell = Emboss(cell, transparent, face, highlight, shadow);
      break;
  }
  return Keyed(cell);
}

void TButtonGlyph::Invalidate() {
  for (auto& p : prepared_) p.reset();
}

// Area 20 and cell 16 give 5 / 2 = 2; cell 23 gives -2 / 2 = -1.
int CenteredOffset(int area_start, int area_size, int cell_size) {
  return area_start + (area_size - cell_size + 1) / 2;
}

}  // namespace glyphstrip
