#include "composer/bitmap/tcanvas.h"

#include <memory>
#include <new>
#include <string>

#include "composer/base/errors.h"
#include "composer/base/out_of_memory.h"
#include "composer/base/string_table.h"
#include "composer/bitmap/tbitmap.h"
#include "composer/image/stretch_copy.h"

namespace glyphstrip {

void TCanvas::CopyRect(const TRect& dest, TCanvas& source, const TRect& source_rect) try {
  // Only an image in the display format has a drawing surface.
  const TImageData& target = *owner_.image_;
  if (target.bits_per_pixel != 32 || target.pixel_format != pfDevice) {
    throw EInvalidOperation(std::string(SNoCanvasHandle));
  }
  // Holding the source makes a copy within one image detach the destination,
  // so the copy reads pixels it has not yet overwritten.
  const std::shared_ptr<const TImageData> from = source.owner_.image_;
  owner_.Detach();
  StretchCopy(*owner_.image_, dest, *from, source_rect);
} catch (const std::bad_alloc&) {
  RaiseOutOfMemory();
}

}  // namespace glyphstrip
