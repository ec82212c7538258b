/*
 * Lays out BMP files in memory and reads fields back from such bytes. PackRows turns a pixel
 * function into padded rows, Bmp32 and Bmp24 put those rows into a BmpLayout, and BuildBmp writes
 * a layout in file order: file header, DIB header, masks, palette, gap, pixels. BuildBmp does not
 * compare fields with each other. An override such as pixel_offset changes only the number stored,
 * not where the bytes land.
 */
#include "testing/bmp_builder.h"

#include <fstream>
#include <iterator>
#include <stdexcept>

namespace glyphstrip::testkit {
namespace {

// Low byte first; higher bits are dropped, so 0x12345 is stored as 45 23.
void Put16(Bytes& b, std::uint32_t v) {
  b.push_back(static_cast<std::uint8_t>(v));
  b.push_back(static_cast<std::uint8_t>(v >> 8));
}
void Put32(Bytes& b, std::uint32_t v) {
  Put16(b, v & 0xFFFF);
  Put16(b, v >> 16);
}

}  // namespace

Bytes BuildBmp(const BmpLayout& s) {
  const bool core = s.header_size == 12;
  // A header of 52 bytes or more holds the masks itself. After a shorter one they take 12 bytes of
  // their own, which before_pixels must count.
  const bool masks_after_header = s.masks && s.header_size < 52;
  const std::size_t table_bytes = s.palette.size() * (core ? 3 : 4);
  // Where the pixels really start: a 40-byte header, no masks, two colours and no gap give 14 + 40
  // + 2 * 4 = 62.
  const std::size_t before_pixels =
      14 + s.header_size + (masks_after_header ? 12 : 0) + table_bytes + s.gap.size();

  Bytes header;  // the DIB header, exactly header_size bytes (padded or cut)
  if (core) {
    Put32(header, 12);
    Put16(header, static_cast<std::uint32_t>(s.width) & 0xFFFF);
    Put16(header, static_cast<std::uint32_t>(s.height) & 0xFFFF);
    Put16(header, s.planes);
    Put16(header, s.bits_per_pixel);
  } else {
    Put32(header, s.header_size);
    Put32(header, static_cast<std::uint32_t>(s.width));
    Put32(header, static_cast<std::uint32_t>(s.height));
    Put16(header, s.planes);
    Put16(header, s.bits_per_pixel);
    Put32(header, s.compression);
    Put32(header, s.image_size.value_or(static_cast<std::uint32_t>(s.pixels.size())));
    Put32(header, static_cast<std::uint32_t>(s.x_pels_per_meter));
    Put32(header, static_cast<std::uint32_t>(s.y_pels_per_meter));
    Put32(header, s.colors_used);
    Put32(header, s.colors_important);
    if (s.header_size >= 52) {
      const auto m = s.masks.value_or(std::array<std::uint32_t, 3>{0, 0, 0});
      for (auto v : m) Put32(header, v);
      Put32(header, s.alpha_mask);
    }
  }
  // Makes the header as long as it declares. The fields above fill at most 56 bytes, so a 124-byte
  // header gets 68 zeros, while a 16-byte one is cut after bits_per_pixel.
  header.resize(s.header_size, 0);

  Bytes out;
  out.push_back('B');
  out.push_back('M');
  const std::size_t total = before_pixels + s.pixels.size();
  Put32(out, s.file_size.value_or(static_cast<std::uint32_t>(total)));
  Put32(out, 0);
  Put32(out, s.pixel_offset.value_or(static_cast<std::uint32_t>(before_pixels)));
  out.insert(out.end(), header.begin(), header.end());
  if (masks_after_header) {
    for (auto v : *s.masks) Put32(out, v);
  }
  for (auto c : s.palette) {
    out.push_back(static_cast<std::uint8_t>(c));
    out.push_back(static_cast<std::uint8_t>(c >> 8));
    out.push_back(static_cast<std::uint8_t>(c >> 16));
    if (!core) out.push_back(0);
  }
  out.insert(out.end(), s.gap.begin(), s.gap.end());
  out.insert(out.end(), s.pixels.begin(), s.pixels.end());
  return out;
}

// Width and height must not be negative, as both become size_t for the buffer's size; the row
// direction comes from top_down alone.
Bytes PackRows(std::int32_t width, std::int32_t height, std::uint16_t bpp, bool top_down,
               const std::function<std::uint32_t(int, int)>& pixel) {
  // Rows are rounded up to four bytes: 3 pixels of 24 bits are 72 bits, (72 + 31) / 32 * 4 = 12
  // bytes, the last three of them zero padding.
  const std::size_t stride = (static_cast<std::size_t>(width) * bpp + 31) / 32 * 4;
  Bytes out(stride * static_cast<std::size_t>(height), 0);
  for (int row = 0; row < height; ++row) {
    const int y = top_down ? row : height - 1 - row;  // y counts from the top
    std::uint8_t* line = out.data() + stride * static_cast<std::size_t>(row);
    for (int x = 0; x < width; ++x) {
      const std::uint32_t v = pixel(x, y);
      switch (bpp) {
        case 32:
          for (int k = 0; k < 4; ++k) line[x * 4 + k] = static_cast<std::uint8_t>(v >> (8 * k));
          break;
        case 24:
          for (int k = 0; k < 3; ++k) line[x * 3 + k] = static_cast<std::uint8_t>(v >> (8 * k));
          break;
        case 16:
          line[x * 2] = static_cast<std::uint8_t>(v);
          line[x * 2 + 1] = static_cast<std::uint8_t>(v >> 8);
          break;
        case 8:
          line[x] = static_cast<std::uint8_t>(v);
          break;
        case 1:
        case 2:
        case 4: {
          const int per_byte = 8 / bpp;
          // The leftmost pixel takes the highest bits: at depth 4, x = 0 shifts by 4 and x = 1 by
          // 0. Masking the value keeps it out of its neighbours, and OR works because the buffer
          // starts zeroed.
          const int shift = (per_byte - 1 - x % per_byte) * bpp;
          line[x / per_byte] |= static_cast<std::uint8_t>((v & ((1u << bpp) - 1)) << shift);
          break;
        }
        default:
          // Reached at the first pixel, so an image without pixels does not throw.
          throw std::invalid_argument("PackRows: unsupported depth");
      }
    }
  }
  return out;
}

Bytes Bmp32(std::int32_t width, std::int32_t height,
            const std::function<std::uint32_t(int, int)>& argb, bool top_down) {
  BmpLayout s;
  s.width = width;
  // The sign goes into the header only; PackRows gets the positive row count and the direction
  // separately.
  s.height = top_down ? -height : height;
  s.bits_per_pixel = 32;
  s.pixels = PackRows(width, height, 32, top_down, argb);
  return BuildBmp(s);
}

Bytes Bmp24(std::int32_t width, std::int32_t height,
            const std::function<std::uint32_t(int, int)>& rgb) {
  BmpLayout s;
  s.width = width;
  s.height = height;
  s.bits_per_pixel = 24;
  s.pixels = PackRows(width, height, 24, false, rgb);
  return BuildBmp(s);
}

void WriteFile(const std::string& path, const Bytes& bytes) {
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  // One check covers both steps: a stream that failed to open is still in a failed state after
  // write.
  if (!f) throw std::runtime_error("cannot write " + path);
}

Bytes ReadFile(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  if (!f) throw std::runtime_error("cannot read " + path);
  return Bytes(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

// at() throws std::out_of_range when the field runs past the end. Bytes 01 02 00 00 give 0x0201 =
// 513.
std::uint32_t U32At(const Bytes& b, std::size_t o) {
  return static_cast<std::uint32_t>(b.at(o)) | static_cast<std::uint32_t>(b.at(o + 1)) << 8 |
         static_cast<std::uint32_t>(b.at(o + 2)) << 16 |
         static_cast<std::uint32_t>(b.at(o + 3)) << 24;
}

std::uint16_t U16At(const Bytes& b, std::size_t o) {
  return static_cast<std::uint16_t>(b.at(o) | b.at(o + 1) << 8);
}

std::uint32_t TellingArgb(int x, int y) {
  // The remainder 0 to 4 scales to alpha 0, 63, 127, 191 or 255. At (1, 0) it is 37 % 5 = 2, so
  // alpha is 127 and the pixel 0x7F050001.
  const auto alpha = static_cast<std::uint32_t>((x * 37 + y * 11) % 5 * 255 / 4);
  return alpha << 24 | static_cast<std::uint32_t>(x * 5 % 256) << 16 |
         static_cast<std::uint32_t>(y * 9 % 256) << 8 | static_cast<std::uint32_t>((x ^ y) & 0xFF);
}

}  // namespace glyphstrip::testkit
