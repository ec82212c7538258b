/*
 * Hands a scaled copy pointers into an image's own pixels, which must outlive the source, as it
 * keeps only a reference.
 */
#include "composer/image/row_source.h"

namespace glyphstrip {

namespace {

TSourceFormat FormatOf(const TImageData& image, bool premultiply) {
  TSourceFormat format = TSourceFormat::Of(image);
  // Overwrites whatever Of chose: a request without alpha bytes leaves the flag off.
  format.premultiply = premultiply && image.HasAlphaBytes();
  return format;
}

}  // namespace

TImageRows::TImageRows(const TImageData& image) : TImageRows(image, false) {}

TImageRows::TImageRows(const TImageData& image, bool premultiply)
    : TRowSource(FormatOf(image, premultiply), image.width, image.height, image.stride),
      image_(image) {}

TRows TImageRows::Rows(std::int32_t first, std::int32_t, std::size_t begin, std::size_t,
                       std::uint8_t*) const {
  // Only the start shifts by `begin`; row k still lies k full strides on, so no room is needed.
  return TRows{image_.Row(first) + begin, image_.stride};
}

}  // namespace glyphstrip
