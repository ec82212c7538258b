// Builds BMP files byte by byte for tests, fuzz seeds and sample images:
// every header field can be set, including wrong ones.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace glyphstrip::testkit {

using Bytes = std::vector<std::uint8_t>;

struct BmpLayout {
  std::uint32_t header_size = 40;  // 12 core, 40 info, 108 V4, 124 V5, or any
  std::int32_t width = 0;
  std::int32_t height = 0;  // negative: top-down
  std::uint16_t planes = 1;
  std::uint16_t bits_per_pixel = 32;
  std::uint32_t compression = 0;
  std::optional<std::uint32_t> image_size;  // default: pixels.size()
  std::int32_t x_pels_per_meter = 0;
  std::int32_t y_pels_per_meter = 0;
  std::uint32_t colors_used = 0;
  std::uint32_t colors_important = 0;
  std::vector<std::uint32_t> palette;  // 0x00RRGGBB; 3 bytes each for the core header
  // Red, green, blue: after a 40-byte header, or inside a V4/V5 header.
  std::optional<std::array<std::uint32_t, 3>> masks;
  std::uint32_t alpha_mask = 0;               // V4/V5 only
  Bytes pixels;                               // exactly as stored in the file
  std::optional<std::uint32_t> pixel_offset;  // default: right after the table
  std::optional<std::uint32_t> file_size;     // default: the real size
  Bytes gap;                                  // bytes between the colour table and the pixels
};

Bytes BuildBmp(const BmpLayout& layout);

// Padded rows in file order (bottom-up unless top_down) from a pixel function
// giving one stored pixel value: BGRA for 32, BGR in the low 24 bits for 24,
// the raw value for 16, the index for 1/2/4/8.
Bytes PackRows(std::int32_t width, std::int32_t height, std::uint16_t bits_per_pixel, bool top_down,
               const std::function<std::uint32_t(int x, int y)>& pixel);

// A whole 32-bit uncompressed file; pixel(x, y) is 0xAARRGGBB at (x, y) from the top.
Bytes Bmp32(std::int32_t width, std::int32_t height,
            const std::function<std::uint32_t(int x, int y)>& argb, bool top_down = false);
// A whole 24-bit file; rgb(x, y) is 0x00RRGGBB.
Bytes Bmp24(std::int32_t width, std::int32_t height,
            const std::function<std::uint32_t(int x, int y)>& rgb);

// 0xAARRGGBB varied by position so that every sampled pixel tells where it
// came from; alpha runs through 0, partial values and 255.
std::uint32_t TellingArgb(int x, int y);

void WriteFile(const std::string& path, const Bytes& bytes);
Bytes ReadFile(const std::string& path);

// Little-endian field readers for checking written files.
std::uint32_t U32At(const Bytes& b, std::size_t offset);
std::uint16_t U16At(const Bytes& b, std::size_t offset);

}  // namespace glyphstrip::testkit
