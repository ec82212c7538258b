// The file header and the bitmap header of a BMP file: read in file order,
// then checked field by field.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "composer/base/byte_reader.h"

namespace glyphstrip {

enum TBmpCompression : std::uint32_t {
  kBiRgb = 0,
  kBiRle8 = 1,
  kBiRle4 = 2,
  kBiBitFields = 3,
};

inline constexpr std::uint32_t kCoreHeaderSize = 12;
inline constexpr std::uint32_t kInfoHeaderSize = 40;
// V4, V5 and any larger header hold the red, green and blue masks at 40–51.
inline constexpr std::uint32_t kMasksInHeaderSize = 52;
inline constexpr std::size_t kFileHeaderSize = 14;

struct TBmpHeader {
  std::uint32_t pixel_offset = 0;
  std::uint32_t header_size = 0;
  std::int32_t width = 0;
  std::int32_t height = 0;  // negative: rows stored top-down
  std::uint16_t planes = 0;
  std::uint16_t bits_per_pixel = 0;
  std::uint32_t compression = kBiRgb;
  std::uint32_t image_size = 0;
  std::int32_t x_pels_per_meter = 0;
  std::int32_t y_pels_per_meter = 0;
  std::uint32_t colors_used = 0;
  std::uint32_t colors_important = 0;
  bool masks_in_header = false;
  std::array<std::uint32_t, 3> header_masks{};  // red, green, blue
  std::size_t end = 0;                          // file offset just past the bitmap header

  bool IsCore() const { return header_size == kCoreHeaderSize; }
  bool IsRle() const { return compression == kBiRle8 || compression == kBiRle4; }
  bool IsBitFields() const { return compression == kBiBitFields; }
  // The 12-byte mask block follows only a plain 40-byte info header.
  bool HasMaskBlock() const { return IsBitFields() && header_size == kInfoHeaderSize; }
};

// Reads the 14-byte file header and the whole bitmap header. Raises
// EReadError when the file ends inside either, EInvalidGraphic for a file
// type other than "BM" or a header size of no known kind.
TBmpHeader ReadBmpHeader(TByteReader& in);

// Raises EInvalidGraphic for the first field, in file order, that no image
// can be made from.
void CheckBmpHeader(const TBmpHeader& header);

}  // namespace glyphstrip
