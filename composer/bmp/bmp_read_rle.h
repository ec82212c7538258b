// Decoding of RLE8 and RLE4 pixel data into the 32-bit display format.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>

#include "composer/image/image_data.h"

namespace glyphstrip {

// Decodes `data` (the stream starts at the bottom row) into `image`, a
// zero-filled 32-bit BGRA image of the file's size. Each written pixel is its
// palette colour with fourth byte 255, or black when the index lies past the
// palette; a pixel the stream never writes stays 0, 0, 0, 0. Whatever would
// fall outside a row or the image is dropped. Decoding stops at end of
// bitmap or when the data ends, keeping what was written; false when the
// data ended first, before the end of bitmap or the top row.
bool DecodeRle(std::span<const std::uint8_t> data, bool four_bit,
               std::span<const std::uint32_t> palette, TImageData& image);

// Where a stream comes from piece by piece: fills up to `size` bytes at
// `into` and gives how many, 0 once the data ends.
using TRleRead = std::function<std::size_t(std::uint8_t* into, std::size_t size)>;

// The same decoding of the data `read` gives, taken as it is needed and
// never more than kRleBuffer bytes of it held: a stream's size field can
// claim far more than the image ever takes.
bool DecodeRle(const TRleRead& read, bool four_bit, std::span<const std::uint32_t> palette,
               TImageData& image);
inline constexpr std::size_t kRleBuffer = std::size_t{64} << 10;

}  // namespace glyphstrip
