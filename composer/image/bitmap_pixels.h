// Reading stored pixels of any depth as 32-bit BGRA, and the scaled copy the
// canvas and the writer share.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>

#include "composer/base/graphics_types.h"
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
  // 32-bit pixels read with fourth byte 255, as the reader stores them when
  // a file's fourth bytes are all zero.
  bool opaque_fourth_byte = false;
  // Palette entries as BGRA words with opaque alpha; indices past the
  // image's table are black.
  std::array<std::uint32_t, 256> palette{};

  // Raises EInvalidGraphic for a depth no BMP file can give.
  static TSourceFormat Of(const TImageData& image);
};

// Converts the pixels at source columns xs[0..count) of `row` into BGRA words
// at `out`. A column of −1 lies outside the source and gives 0 (transparent
// black).
void ConvertRow(const TSourceFormat& format, const std::uint8_t* row, const std::int32_t* xs,
                int count, std::uint32_t* out);

// One pixel, as displayed, in BGRA byte order packed little-endian.
std::uint32_t PixelBgra(const TImageData& image, int x, int y);

// Where a copy writes: row y of the destination at base + y · stride, 32-bit
// pixels with the 8-8-8 layout.
struct TCopyTarget {
  std::uint8_t* base = nullptr;
  std::size_t stride = 0;
  std::int32_t width = 0;
  std::int32_t height = 0;
};

// Source rows for a copy: makes rows first … last (from the top, inside the
// source, never more than kMaxBlockRows) readable and returns where row
// `first` starts, row first + k following at k · stride. A copy may run its
// rows on more than one thread, each with a block reader of its own.
using TRowBlockReader = std::function<const std::uint8_t*(std::int32_t first, std::int32_t last)>;
inline constexpr std::int32_t kMaxBlockRows = 1024;

struct TCopySource {
  TSourceFormat format;
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::size_t stride = 0;
  // A reader for blocks of at most `block_rows` rows (a hint: more still
  // works). Every reader is made on the thread that starts the copy, before
  // the copy splits, so that memory it needs is set up there.
  std::function<TRowBlockReader(std::int32_t block_rows)> make_reader;
};

// An image in memory as a source of rows.
TCopySource ImageCopySource(const TImageData& image);

// The scaled copy of StretchCopy from any source of rows.
void StretchCopyRows(const TCopyTarget& dest, const TRect& dest_rect, const TCopySource& source,
                     const TRect& source_rect);

// The scaled copy behind TCanvas::CopyRect: nearest neighbour sampling pixel
// centres, every pixel of `dest_rect` that lies inside `dest` replaced. The
// destination must be a 32-bit image with the 8-8-8 layout; `dest` and
// `source` must not be the same object.
void StretchCopy(TImageData& dest, const TRect& dest_rect, const TImageData& source,
                 const TRect& source_rect);

}  // namespace glyphstrip
