// Runs of 32-bit pixels (B, G, R, fourth byte) that the pixel arithmetic
// tests feed to every form of a conversion.
#pragma once

#include <cstdint>
#include <vector>

namespace glyphstrip::testkit {

// Pixel i holds colour i & 0xFF in blue, its complement in green and
// (i * 7) & 0xFF in red, over alpha i >> 8: every (colour, alpha) pair
// appears in every channel.
inline std::vector<std::uint8_t> EveryPairPixels() {
  std::vector<std::uint8_t> bytes(256 * 256 * 4);
  for (std::uint32_t i = 0; i < 256 * 256; ++i) {
    bytes[i * 4 + 0] = static_cast<std::uint8_t>(i);
    bytes[i * 4 + 1] = static_cast<std::uint8_t>(~i);
    bytes[i * 4 + 2] = static_cast<std::uint8_t>(i * 7);
    bytes[i * 4 + 3] = static_cast<std::uint8_t>(i >> 8);
  }
  return bytes;
}

// Blocks of eight, each opaque or clear but for one pixel of another alpha,
// in every lane: the blocks a vector form may pass straight through.
inline std::vector<std::uint8_t> OddPixelBlocks() {
  std::vector<std::uint8_t> bytes;
  for (const std::uint8_t base : {std::uint8_t{255}, std::uint8_t{0}}) {
    for (const std::uint8_t odd : {std::uint8_t{1}, std::uint8_t{128}, std::uint8_t{254}}) {
      for (int lane = 0; lane < 8; ++lane) {
        for (int p = 0; p < 8; ++p) {
          const auto c = static_cast<std::uint8_t>(40 + 25 * p);
          bytes.insert(bytes.end(),
                       {c, static_cast<std::uint8_t>(c / 2), 9, p == lane ? odd : base});
        }
      }
    }
  }
  return bytes;
}

}  // namespace glyphstrip::testkit
