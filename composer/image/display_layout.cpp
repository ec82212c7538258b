/*
 * Settles at construction which pixels later reads follow: the caller's own image when its depth,
 * alpha bytes and masks already fit, else a same-size converted copy.
 */
#include "composer/image/display_layout.h"

#include "composer/base/graphics_types.h"
#include "composer/image/stretch_copy.h"

namespace glyphstrip {
namespace {

bool IsDisplayLayout(const TImageData& image) {
  return image.bits_per_pixel == 32 && image.HasAlphaBytes() &&
         image.masks[0].mask == 0x00FF0000u && image.masks[1].mask == 0x0000FF00u &&
         image.masks[2].mask == 0x000000FFu;
}

}  // namespace

TDisplayLayoutImage::TDisplayLayoutImage(const TImageData& image) : source_(&image) {
  // Nothing is copied in this case, so the image must outlive this object.
  if (IsDisplayLayout(image)) return;
  converted_ = TImageData::CreateDevice(image.width, image.height);
  StretchCopy(*converted_, Rect(0, 0, image.width, image.height), image,
              Rect(0, 0, image.width, image.height));
  source_ = converted_.get();
}

}  // namespace glyphstrip
