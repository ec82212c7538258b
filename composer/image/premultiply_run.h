// Premultiplying a run of 32-bit pixels (B, G, R, fourth byte) by their
// fourth bytes, as the cell copy stores them.
#pragma once

#include <cstdint>

namespace glyphstrip {

// The fastest form this processor runs; the same words as the portable one.
// `in` may be `out`'s bytes.
void PremultiplyRun(const std::uint8_t* in, std::uint32_t* out, int count);
// Four pixels at a time in 16-bit lanes; what processors without AVX2 run.
void PremultiplyRunPortable(const std::uint8_t* in, std::uint32_t* out, int count);

}  // namespace glyphstrip
