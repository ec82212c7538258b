#include "composer/svg/straight_pixels.h"

#include "composer/image/unpremultiply_row.h"

namespace glyphstrip {

void StraightenPixels(std::uint8_t* row, std::size_t pixels) {
  // Its kernels read each group of pixels whole before they write it, so
  // in place is safe.
  UnpremultiplyRow(row, row, pixels);
}

}  // namespace glyphstrip
