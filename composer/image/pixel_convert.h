// Reading stored pixels of any depth as 32-bit BGRA words, the form every
// copy into the display format writes.
#pragma once

#include <array>
#include <cstdint>

#include "composer/image/image_data.h"

namespace glyphstrip {

// How the pixels of one image turn into display pixels; decided once per
// copy so the row loops only branch on the kind.
struct TSourceFormat {
  enum Kind : std::uint8_t { kPlain32, kMasked32, k24, k16, kIndexed } kind = kPlain32;
  std::uint16_t bits_per_pixel = 32;
  // The fourth byte travels only from 32-bit pixels whose colour masks leave
  // bits 24–31 free; every other source is opaque.
  bool carries_alpha = false;
  std::array<TChannelMask, 3> masks{};
  // 32-bit pixels are premultiplied by their fourth byte as they are read,
  // exactly as premultiplying the stored bytes first would.
  bool premultiply = false;
  // Palette entries as BGRA words with opaque alpha; indices past the
  // image's table are black.
  std::array<std::uint32_t, 256> palette{};

  // Raises EInvalidGraphic for a depth no BMP file can give.
  static TSourceFormat Of(const TImageData& image);
};

// Converts the pixels at columns xs[0..count) of `row` into BGRA words at
// `out`. A column of −1 lies outside the source and gives 0 (transparent
// black).
void ConvertRow(const TSourceFormat& format, const std::uint8_t* row, const std::int32_t* xs,
                int count, std::uint32_t* out);

// One pixel, as displayed, in BGRA byte order packed little-endian.
std::uint32_t PixelBgra(const TImageData& image, int x, int y);

}  // namespace glyphstrip
