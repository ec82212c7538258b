/*
 * Generates square BMP files that depend only on kind, size and role, so equal arguments give
 * equal bytes. SourceFile gets the side from SourceSide and feeds SourceRgb, SourceAlpha or
 * palette indices to the BMP builders; the RLE kind takes its pixels from EncodeRle8 instead of
 * PackRows. WriteSources does this for roles 0 to 3 and writes each result to a directory.
 */
#include "testing/source_images.h"

namespace glyphstrip::testkit {

const char* KindName(TSourceKind kind) {
  switch (kind) {
    case TSourceKind::kAlpha32:
      return "alpha32";
    case TSourceKind::kRgb24:
      return "rgb24";
    case TSourceKind::kPalette8:
      return "pal8";
    case TSourceKind::kRle8:
      return "rle8";
    case TSourceKind::kMasked32:
      return "masked32";
    case TSourceKind::kZeroAlpha:
      return "zero-alpha32";
  }
  return "?";
}

// For s = 32, role 1 gives 48 and role 3 gives 16. Role 3 never goes below 1 for a positive s, so
// the image keeps a pixel.
std::int32_t SourceSide(std::int32_t s, int role) {
  switch (role) {
    case 1:
      return s * 3 / 2;
    case 3:
      return s / 2 > 0 ? s / 2 : 1;
    default:
      return s;
  }
}

// Blue ramps across, green ramps down and red steps by 7 along both axes, wrapping at 256. With x
// = 2, y = 1, w = h = 4 and role 1 the result is 0x473F57.
std::uint32_t SourceRgb(int x, int y, std::int32_t w, std::int32_t h, int role) {
  const auto b = static_cast<std::uint32_t>((std::int64_t{x} * 255 / w) ^ (role * 40)) & 0xFF;
  const auto g = static_cast<std::uint32_t>(std::int64_t{y} * 255 / h) & 0xFF;
  const auto r = static_cast<std::uint32_t>((x + y) * 7 + role * 50) & 0xFF;
  return r << 16 | g << 8 | b;
}

std::uint32_t SourceAlpha(int x, int y, std::int32_t w, std::int32_t h) {
  // Twice the distance from the image's centre to the pixel's centre, which keeps it an integer: w
  // = 4 gives -3, -1, 1, 3.
  const std::int64_t dx = 2 * std::int64_t{x} + 1 - w;
  const std::int64_t dy = 2 * std::int64_t{y} + 1 - h;
  const std::int64_t ww = std::int64_t{w} * w;
  const std::int64_t hh = std::int64_t{h} * h;
  // q = (dx/w)² + (dy/h)² in units of 1/(w²h²); the rim is q = 1.
  const std::int64_t q = dx * dx * hh + dy * dy * ww;
  const std::int64_t full = ww * hh;
  // q is a squared distance, so a quarter of full is half the radius; everything within it is
  // opaque.
  if (q * 4 <= full) return 255;
  if (q >= full) return 0;
  // From a quarter of full to full, alpha falls linearly in q: halfway, at q = full / 2, it is
  // 170.
  return static_cast<std::uint32_t>((full - q) * 255 * 4 / (full * 3));
}

Bytes EncodeRle8(std::int32_t w, std::int32_t h, int role) {
  Bytes out;
  for (int file_row = 0; file_row < h; ++file_row) {
    const int y = h - 1 - file_row;
    int x = 0;
    while (x < w) {
      const auto index = static_cast<std::uint8_t>((x / 16 + y / 8 + role * 3) & 0xFF);
      int run = 1;
      // The run length is stored in one byte, hence the limit of 255. The index changes every 16
      // columns, so a row 40 wide becomes runs of 16, 16 and 8.
      while (x + run < w && run < 255 &&
             static_cast<std::uint8_t>(((x + run) / 16 + y / 8 + role * 3) & 0xFF) == index) {
        ++run;
      }
      out.push_back(static_cast<std::uint8_t>(run));
      out.push_back(index);
      x += run;
    }
    // A zero count is an escape: 0 0 ends the row, and 0 1 after the last row ends the bitmap.
    // Runs start at 1, so they cannot be mistaken for one.
    out.push_back(0);
    out.push_back(0);
  }
  out.push_back(0);
  out.push_back(1);
  return out;
}

std::vector<std::uint32_t> SourcePalette(int role) {
  std::vector<std::uint32_t> palette(256);
  for (std::uint32_t i = 0; i < 256; ++i) {
    // Blue is the index itself, so no two entries are equal. Entry 10 for role 1 is 0x2FF50A.
    palette[i] =
        ((i * 3 + static_cast<std::uint32_t>(role) * 17) & 0xFF) << 16 | (255 - i) << 8 | i;
  }
  return palette;
}

Bytes SourceFile(TSourceKind kind, std::int32_t s, int role) {
  const std::int32_t side = SourceSide(s, role);

  switch (kind) {
    case TSourceKind::kAlpha32:
      return Bmp32(side, side, [&](int x, int y) {
        return SourceAlpha(x, y, side, side) << 24 | SourceRgb(x, y, side, side, role);
      });
    case TSourceKind::kRgb24:
      return Bmp24(side, side, [&](int x, int y) { return SourceRgb(x, y, side, side, role); });
    case TSourceKind::kZeroAlpha:
      // SourceRgb leaves the top byte 0, so every pixel's alpha is zero although its colour is
      // not.
      return Bmp32(side, side, [&](int x, int y) { return SourceRgb(x, y, side, side, role); });
    case TSourceKind::kMasked32:
      // The default 40-byte header has no room for masks, so BuildBmp writes them after it. The
      // top byte carries alpha, but no mask covers it.
      return BuildBmp({.width = side,
                       .height = side,
                       .compression = 3,
                       .masks = std::array<std::uint32_t, 3>{0x00FF0000, 0x0000FF00, 0x000000FF},
                       .pixels = PackRows(side, side, 32, false, [&](int x, int y) {
                         return SourceAlpha(x, y, side, side) << 24 |
                                SourceRgb(x, y, side, side, role);
                       })});
    case TSourceKind::kPalette8:
      return BuildBmp({.width = side,
                       .height = side,
                       .bits_per_pixel = 8,
                       .palette = SourcePalette(role),
                       .pixels = PackRows(side, side, 8, false, [&](int x, int y) {
                         return static_cast<std::uint32_t>((x / 4 + y / 4 + role) & 0xFF);
                       })});
    case TSourceKind::kRle8:
      return BuildBmp({.width = side,
                       .height = side,
                       .bits_per_pixel = 8,
                       .compression = 1,
                       .palette = SourcePalette(role),
                       .pixels = EncodeRle8(side, side, role)});
  }
  return {};
}

void WriteSources(const std::string& directory, std::int32_t s,
                  const std::array<TSourceKind, 4>& kinds) {
  for (int role = 0; role < 4; ++role) {
    // The directory must exist, or WriteFile throws; a file of the same name is replaced.
    WriteFile(directory + "/" + kBenchSourceNames[static_cast<std::size_t>(role)],
              SourceFile(kinds[static_cast<std::size_t>(role)], s, role));
  }
}

}  // namespace glyphstrip::testkit
