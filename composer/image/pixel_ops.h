// Exact integer forms of the alpha arithmetic; every path that premultiplies,
// un-premultiplies or widens a channel goes through these.
#pragma once

#include <cstdint>
#include <cstring>

namespace glyphstrip {

// The 32-bit word of a pixel's four bytes, B in the low byte (little-endian).
inline std::uint32_t Load32(const std::uint8_t* p) {
  std::uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}

// c × A / 255, rounded to nearest.
constexpr std::uint8_t Premultiply(std::uint32_t c, std::uint32_t a) {
  return static_cast<std::uint8_t>((2 * c * a + 255) / 510);
}

// A = 0 gives 0; else c × 255 / A rounded half up, saturated at 255 (colour
// above alpha arises only from bit-field sources premultiplied byte-wise).
constexpr std::uint8_t Unpremultiply(std::uint32_t c, std::uint32_t a) {
  if (a == 0) return 0;
  const std::uint32_t v = (2 * c * 255 + a) / (2 * a);
  return static_cast<std::uint8_t>(v > 255 ? 255 : v);
}

// An n-bit channel value v widened to 8 bits, m = 2^n − 1. Both sides are
// worked in 64 bits: a mask of all 32 bits makes 2·m overflow 32.
constexpr std::uint8_t WidenChannel(std::uint32_t v, std::uint32_t m) {
  if (m == 0) return 0;
  const std::uint64_t m64 = m;
  return static_cast<std::uint8_t>((2 * std::uint64_t{v} * 255 + m64) / (2 * m64));
}

// Premultiply of a whole BGRA word, two channels a multiply: c·A + 128 stays
// below 2^16 in each 16-bit lane, and (t + (t >> 8)) >> 8 of it equals
// (2·c·A + 255) / 510 for every c and A.
constexpr std::uint32_t PremultiplyBgra(std::uint32_t v) {
  const std::uint32_t a = v >> 24;
  std::uint32_t rb = (v & 0x00FF00FFu) * a + 0x00800080u;
  rb = ((rb + ((rb >> 8) & 0x00FF00FFu)) >> 8) & 0x00FF00FFu;
  std::uint32_t g = ((v >> 8) & 0xFFu) * a + 0x80u;
  g = ((g + (g >> 8)) >> 8) & 0xFFu;
  return rb | g << 8 | (v & 0xFF000000u);
}

// Premultiplies B, G, R of one 4-byte pixel in place by its fourth byte.
inline void PremultiplyPixel(std::uint8_t* p) {
  const std::uint32_t a = p[3];
  p[0] = Premultiply(p[0], a);
  p[1] = Premultiply(p[1], a);
  p[2] = Premultiply(p[2], a);
}

inline void UnpremultiplyPixel(std::uint8_t* p) {
  const std::uint32_t a = p[3];
  p[0] = Unpremultiply(p[0], a);
  p[1] = Unpremultiply(p[1], a);
  p[2] = Unpremultiply(p[2], a);
}

}  // namespace glyphstrip
