/*
 * XORs each byte in before multiplying, modulo 2^64; empty input returns the digest unchanged.
 */
#include "testing/fnv1a.h"

namespace glyphstrip::testkit {

std::uint64_t Fnv1a(std::span<const std::uint8_t> bytes, std::uint64_t digest) {
  for (const std::uint8_t b : bytes) digest = (digest ^ b) * 0x100000001B3ull;
  return digest;
}

}  // namespace glyphstrip::testkit
