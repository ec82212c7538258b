#include "composer/image/row_source.h"

namespace glyphstrip {

TImageRows::TImageRows(const TImageData& image)
    : TRowSource(TSourceFormat::Of(image), image.width, image.height, image.stride),
      image_(image) {}

TRows TImageRows::Rows(std::int32_t first, std::int32_t, std::size_t begin, std::size_t,
                       std::uint8_t*) const {
  return TRows{image_.Row(first) + begin, image_.stride};
}

}  // namespace glyphstrip
