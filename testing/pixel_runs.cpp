/*
 * Generates fixed pixel arrays: a counter spread over 65,536 pixels, and 48 blocks that each have
 * one deviating alpha.
 */
#include "testing/pixel_runs.h"

namespace glyphstrip::testkit {

std::vector<std::uint8_t> EveryPairPixels() {
  std::vector<std::uint8_t> bytes(256 * 256 * 4);
  for (std::uint32_t i = 0; i < 256 * 256; ++i) {
    bytes[i * 4 + 0] = static_cast<std::uint8_t>(i);
    bytes[i * 4 + 1] = static_cast<std::uint8_t>(~i);
    // 7 is odd, so i * 7 modulo 256 takes each value once per 256 pixels, and red meets every
    // alpha too.
    bytes[i * 4 + 2] = static_cast<std::uint8_t>(i * 7);
    bytes[i * 4 + 3] = static_cast<std::uint8_t>(i >> 8);
  }
  return bytes;
}

std::vector<std::uint8_t> OddPixelBlocks() {
  std::vector<std::uint8_t> bytes;
  for (const std::uint8_t base : {std::uint8_t{255}, std::uint8_t{0}}) {
    for (const std::uint8_t odd : {std::uint8_t{1}, std::uint8_t{128}, std::uint8_t{254}}) {
      // Two bases, three odd alphas and eight lanes make 48 blocks of 32 bytes, 1,536 in all.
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
