// The scaled copy behind TCanvas::CopyRect, which the writer and the
// streamed composition share: nearest neighbour sampling pixel centres into
// a 32-bit destination with the 8-8-8 layout.
#pragma once

#include <cstddef>
#include <cstdint>

#include "composer/base/graphics_types.h"
#include "composer/image/image_data.h"
#include "composer/image/row_source.h"

namespace glyphstrip {

// Where a copy writes: row y of the destination at base + y · stride.
struct TCopyTarget {
  std::uint8_t* base = nullptr;
  std::size_t stride = 0;
  std::int32_t width = 0;
  std::int32_t height = 0;
};

// Every pixel of `dest_rect` that lies inside `dest` is replaced by the
// source pixel its centre falls on, sx = ((2·dx + 1)·sw) / (2·dw) from the
// source rectangle's corner, the same for y; a sample outside the source
// gives 0. What the copy holds beside the two images is bounded whatever
// their widths: the sampled columns and the rows read are taken in chunks.
void StretchCopyRows(const TCopyTarget& dest, const TRect& dest_rect, const TRowSource& source,
                     const TRect& source_rect);

// The same from an image in memory; `dest` and `source` must not be the same
// object.
void StretchCopy(TImageData& dest, const TRect& dest_rect, const TImageData& source,
                 const TRect& source_rect);

}  // namespace glyphstrip
