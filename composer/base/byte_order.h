// Fixed-width integers in the byte orders the file formats use: BMP's
// little-endian fields, PNG's big-endian ones. Every writer puts, and every
// reader outside TByteReader gets, its fields through these.
#pragma once

#include <cstdint>

namespace glyphstrip {

constexpr void PutLittle16(std::uint8_t* p, std::uint32_t v) {
  p[0] = static_cast<std::uint8_t>(v);
  p[1] = static_cast<std::uint8_t>(v >> 8);
}

constexpr void PutLittle32(std::uint8_t* p, std::uint32_t v) {
  PutLittle16(p, v & 0xFFFF);
  PutLittle16(p + 2, v >> 16);
}

constexpr void PutBig32(std::uint8_t* p, std::uint32_t v) {
  p[0] = static_cast<std::uint8_t>(v >> 24);
  p[1] = static_cast<std::uint8_t>(v >> 16);
  p[2] = static_cast<std::uint8_t>(v >> 8);
  p[3] = static_cast<std::uint8_t>(v);
}

constexpr std::uint32_t GetBig32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) << 24 | static_cast<std::uint32_t>(p[1]) << 16 |
         static_cast<std::uint32_t>(p[2]) << 8 | p[3];
}

}  // namespace glyphstrip
