#include "button_glyph.h"

namespace glyphstrip {

bool TPreparedCell::IsKeyed(int, int) const { return false; }

bool TButtonGlyph::SetNumGlyphs(int count) {
  if (count == 0) return false;
  if (count > 4) count = 4;
  if (count == num_glyphs_) return false;
  num_glyphs_ = count;
  Invalidate();
  return true;
}

void TButtonGlyph::AssignGlyph(const TBitmap& source) {
  glyph_.Assign(source);
  Invalidate();
}

int TButtonGlyph::CellWidth() const { return glyph_.Width() / num_glyphs_; }

const TPreparedCell* TButtonGlyph::Prepared(TButtonState, const TSystemColors&) { return nullptr; }

void TButtonGlyph::Invalidate() {
  for (auto& p : prepared_) p.reset();
}

int CenteredOffset(int area_start, int area_size, int cell_size) {
  return area_start + (area_size - cell_size + 1) / 2;
}

}  // namespace glyphstrip
