// Un-premultiplying a row of 32-bit pixels (B, G, R, fourth byte) into
// another buffer, as the save writes them.
#pragma once

#include <cstddef>
#include <cstdint>

namespace glyphstrip {

// The fastest form this processor runs; the same bytes as the portable one.
void UnpremultiplyRow(const std::uint8_t* in, std::uint8_t* out, std::size_t pixels);
// One table lookup a channel; what processors without AVX2 run.
void UnpremultiplyRowPortable(const std::uint8_t* in, std::uint8_t* out, std::size_t pixels);

}  // namespace glyphstrip
