// The loops that make one destination row from one source row, and which of
// them a copy runs: chosen once for each chunk of destination columns (up to
// 16,384 of them) from the source's format and the columns the chunk
// samples, so the row loop does not test the case again.
#pragma once

#include <cstddef>
#include <cstdint>

#include "composer/image/pixel_convert.h"

namespace glyphstrip {

enum class TRowKernel : std::uint8_t {
  kCopy32,         // a run of 32-bit pixels that keep their four bytes: one memcpy
  kPremultiply32,  // a run of 32-bit pixels premultiplied by their fourth bytes
  kOpaque32,       // a run of 32-bit pixels given fourth byte 255
  kExpand24,       // a run of 24-bit pixels
  kGather24,       // 24-bit pixels at sampled columns, every one inside the source
  kConvert,        // any source, column by column (ConvertRow)
};

// `run`: the columns are xs[0], xs[0] + 1, …, all inside the source (a copy
// at the source's own width); `inside`: every column lies inside it.
TRowKernel ChooseRowKernel(const TSourceFormat& format, bool run, bool inside);

// Row `row` (its readable bytes being row[0 .. row_bytes)) converted at
// columns xs[0..count) into `out`, as ConvertRow would.
void RunRowKernel(TRowKernel kernel, const TSourceFormat& format, const std::uint8_t* row,
                  std::size_t row_bytes, const std::int32_t* xs, int count, std::uint32_t* out);

}  // namespace glyphstrip
