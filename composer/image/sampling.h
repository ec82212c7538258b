// Where a scaled copy samples its source: the centre of destination step d
// of dest_len falls on source step ((2·d + 1)·src_len) / (2·dest_len). Every
// piece of code that picks the source pixel of a destination pixel uses this.
#pragma once

#include <cstdint>

namespace glyphstrip {

// dest_len > 0; 0 ≤ d < dest_len; src_len ≥ 0. Exact in 64 bits for any
// lengths below 2^31.
constexpr std::int64_t SampledStep(std::int64_t d, std::int64_t dest_len, std::int64_t src_len) {
  return ((2 * d + 1) * src_len) / (2 * dest_len);
}

}  // namespace glyphstrip
