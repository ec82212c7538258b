// A button's multi-cell glyph, free of Qt: the glyph bitmap, its cell count,
// which cell each button state shows, and the prepared (recoloured, keyed)
// cell images, made lazily and dropped when the glyph or the count changes.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "composer/bitmap/tbitmap.h"

namespace glyphstrip {

enum TButtonState : std::uint8_t { bsUp, bsDisabled, bsDown, bsExclusive };

// The system colours the disabled image is drawn with ($00BBGGRR).
struct TSystemColors {
  TColor btn_face = 0xF0F0F0;
  TColor btn_highlight = 0xFFFFFF;
  TColor btn_shadow = 0xA0A0A0;
  friend bool operator==(const TSystemColors&, const TSystemColors&) = default;
};

// One prepared cell: 32-bit premultiplied pixels, row-major from the top,
// and the colour that is keyed out (its own bottom-left pixel).
struct TPreparedCell {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> argb;  // 0xFFRRGGBB where drawn, 0 where keyed out
  std::uint32_t key_rgb = 0;        // 0x00RRGGBB of the keyed-out colour
  bool IsKeyed(int x, int y) const { return (Pixel(x, y) >> 24) == 0; }
  std::uint32_t Pixel(int x, int y) const { return argb[static_cast<std::size_t>(y) * width + x]; }
};

class TButtonGlyph {
 public:
  // The count is one byte (the value is taken modulo 256): above 4 becomes
  // 4, 0 is ignored. Returns true when the count changed (the owner then
  // repaints); a change drops the prepared images.
  bool SetNumGlyphs(int count);
  int NumGlyphs() const { return num_glyphs_; }

  // Takes its own copy of `source`'s image, alpha mode and transparent colour.
  void AssignGlyph(const TBitmap& source);
  const TBitmap& Glyph() const { return glyph_; }

  int CellWidth() const;
  int CellHeight() const { return glyph_.Height(); }

  // The cell image for a state, prepared the first time it is asked for and
  // kept until the glyph, the count or `colors` change; null for an empty
  // glyph or one narrower than its count.
  const TPreparedCell* Prepared(TButtonState state, const TSystemColors& colors);
  bool IsPrepared(TButtonState state) const { return prepared_[state].has_value(); }
  // Drops prepared images (the system colours changed).
  void Invalidate();

 private:
  TPreparedCell Prepare(TButtonState state, const TSystemColors& colors);

  TBitmap glyph_;
  int num_glyphs_ = 1;
  TSystemColors prepared_colors_{};  // what the present prepared images used
  std::array<std::optional<TPreparedCell>, 4> prepared_{};
};

// Top-left of a cell centred in an area: left + (area − cell + 1) div 2,
// truncating toward zero.
int CenteredOffset(int area_start, int area_size, int cell_size);

}  // namespace glyphstrip
