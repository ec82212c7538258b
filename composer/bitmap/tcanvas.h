// The drawing surface of a bitmap: what the composer draws with is one
// scaled copy.
#pragma once

#include <cstdint>

#include "composer/base/graphics_types.h"

namespace glyphstrip {

class TBitmap;

class TCanvas {
 public:
  explicit TCanvas(TBitmap& owner) : owner_(owner) {}
  TCanvas(const TCanvas&) = delete;
  TCanvas& operator=(const TCanvas&) = delete;

  // One scaled copy of source_rect of `source` onto dest, SRCCOPY, nearest
  // neighbour sampling pixel centres, converted into the destination's
  // 32-bit display format. Raises EInvalidOperation when this canvas cannot
  // draw (its bitmap is not in the display format).
  void CopyRect(const TRect& dest, TCanvas& source, const TRect& source_rect);

  std::uint32_t CopyMode() const { return SRCCOPY; }
  TBitmap& Bitmap() const { return owner_; }

 private:
  TBitmap& owner_;
};

}  // namespace glyphstrip
