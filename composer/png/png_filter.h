// The filter of each PNG row, chosen as Pillow's encoder chooses it: of none,
// up, sub and Paeth, tried in that order, the first whose filtered bytes have
// the least sum of magnitudes (each byte read as signed). With the same zlib
// settings a strip then compresses to exactly the stream Pillow writes.
#pragma once

#include <cstddef>
#include <cstdint>

namespace glyphstrip {

// Filters one row of `bytes` bytes of 8-bit RGBA pixels (a multiple of 4)
// against `prior`, the row above (all zeros above the first row), into
// `out`: the filter type byte, then `bytes` filtered bytes. The fastest form
// this processor runs.
void FilterRgbaRow(const std::uint8_t* row, const std::uint8_t* prior, std::size_t bytes,
                   std::uint8_t* out);
// One byte at a time; the bytes every other form must give.
void FilterRgbaRowPortable(const std::uint8_t* row, const std::uint8_t* prior, std::size_t bytes,
                           std::uint8_t* out);

}  // namespace glyphstrip
