// Decoding of RLE8 and RLE4 pixel data into the 32-bit display format.
#pragma once

#include <cstdint>
#include <span>

#include "composer/image/image_data.h"

namespace glyphstrip {

// Decodes `data` (the stream starts at the bottom row) into `image`, a
// zero-filled 32-bit BGRA image of the file's size. Each written pixel is its
// palette colour with fourth byte 255, or black when the index lies past the
// palette; a pixel the stream never writes stays 0, 0, 0, 0. Whatever would
// fall outside a row or the image is dropped. Decoding stops at end of
// bitmap or when the data ends, keeping what was written.
void DecodeRle(std::span<const std::uint8_t> data, bool four_bit,
               std::span<const std::uint32_t> palette, TImageData& image);

}  // namespace glyphstrip
