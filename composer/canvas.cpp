#include <memory>
#include <string>

#include "bitmap_pixels.h"
#include "errors.h"
#include "string_table.h"
#include "tbitmap.h"

namespace glyphstrip {

void TCanvas::CopyRect(const TRect& dest, TCanvas& source, const TRect& source_rect) {
  // Only an image in the display format has a drawing surface.
  const TImageData& target = *owner_.image_;
  if (target.bits_per_pixel != 32 || target.pixel_format != pfDevice) {
    throw EInvalidOperation(std::string(SNoCanvasHandle));
  }
  // Pixels outside the rectangle must be what they are before the copy
  // writes beside them.
  owner_.ApplyPendingPremultiply();
  // Holding the source makes a copy within one image detach the destination,
  // so the copy reads pixels it has not yet overwritten.
  const std::shared_ptr<const TImageData> from = source.owner_.image_;
  const bool premultiply = source.owner_.premultiply_pending_;
  owner_.Detach();
  StretchCopy(*owner_.image_, dest, *from, source_rect, premultiply);
}

}  // namespace glyphstrip
