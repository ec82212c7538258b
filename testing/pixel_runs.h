// Runs of 32-bit pixels (B, G, R, fourth byte) that the pixel arithmetic
// tests feed to every form of a conversion.
#pragma once

#include <cstdint>
#include <vector>

namespace glyphstrip::testkit {

// Pixel i holds colour i & 0xFF in blue, its complement in green and
// (i * 7) & 0xFF in red, over alpha i >> 8: every (colour, alpha) pair
// appears in every channel.
std::vector<std::uint8_t> EveryPairPixels();

// Blocks of eight, each opaque or clear but for one pixel of another alpha,
// in every lane: the blocks a vector form may pass straight through.
std::vector<std::uint8_t> OddPixelBlocks();

}  // namespace glyphstrip::testkit
