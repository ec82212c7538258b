// The scaled copy against its formula, pixel by pixel: every row kernel,
// column chunks and their row spans, clipping and samples outside the source.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <ostream>
#include <string>

#include "composer/image/image_data.h"
#include "composer/image/pixel_convert.h"
#include "composer/image/stretch_copy.h"

namespace glyphstrip {
namespace {

// A source of `bits` per pixel whose stored bytes vary with position; 32-bit
// as the plain 8-8-8 layout, 16-bit as 5-5-5, lower depths with a table
// shorter than their indices reach.
std::shared_ptr<TImageData> Source(std::uint16_t bits, int w, int h) {
  auto image = TImageData::Create(w, h, bits);
  for (int y = 0; y < h; ++y) {
    for (std::size_t i = 0; i < image->stride; ++i) {
      image->Row(y)[i] = static_cast<std::uint8_t>(i * 7 + static_cast<std::size_t>(y) * 13 + 1);
    }
  }
  const std::uint32_t masks[3] = {bits == 16 ? 0x7C00u : 0x00FF0000u,
                                  bits == 16 ? 0x03E0u : 0x0000FF00u,
                                  bits == 16 ? 0x001Fu : 0x000000FFu};
  for (int c = 0; c < 3; ++c) image->masks[c] = TChannelMask::FromMask(masks[c]);
  if (bits <= 8) {
    const std::uint32_t entries = (1u << bits) - (bits > 1 ? 1 : 0);
    for (std::uint32_t i = 0; i < entries; ++i) image->palette.push_back(i * 0x00030507u);
  }
  return image;
}

struct CopyCase {
  const char* name;
  std::uint16_t bits;
  int source_w;
  int source_h;
  int dest_w;
  int dest_h;
  TRect dest_rect;
  TRect source_rect;
};

void PrintTo(const CopyCase& c, std::ostream* os) {
  *os << c.name;
}

// ((2·d + 1)·src_len) / (2·dest_len) from the source rectangle's corner; −1
// outside the source.
std::int64_t Sampled(std::int64_t d, std::int64_t dest_len, std::int64_t start,
                     std::int64_t src_len, std::int64_t limit) {
  const std::int64_t s = start + (2 * d + 1) * src_len / (2 * dest_len);
  return s >= 0 && s < limit ? s : -1;
}

class StretchCopyTest : public ::testing::TestWithParam<CopyCase> {};

TEST_P(StretchCopyTest, EveryPixelIsTheSampledSourcePixel) {
  const CopyCase& c = GetParam();
  const auto source = Source(c.bits, c.source_w, c.source_h);
  const auto dest = TImageData::CreateDevice(c.dest_w, c.dest_h);
  std::memset(dest->pixels.data(), 0xA5, dest->pixels.size());
  StretchCopy(*dest, c.dest_rect, *source, c.source_rect);

  const TRect& d = c.dest_rect;
  const TRect& s = c.source_rect;
  for (int y = 0; y < c.dest_h; ++y) {
    for (int x = 0; x < c.dest_w; ++x) {
      std::uint32_t want = 0xA5A5A5A5u;
      if (x >= d.Left && x < d.Right && y >= d.Top && y < d.Bottom) {
        const std::int64_t sx = Sampled(x - d.Left, d.Width(), s.Left, s.Width(), c.source_w);
        const std::int64_t sy = Sampled(y - d.Top, d.Height(), s.Top, s.Height(), c.source_h);
        want =
            sx < 0 || sy < 0 ? 0u : PixelBgra(*source, static_cast<int>(sx), static_cast<int>(sy));
      }
      std::uint32_t got = 0;
      std::memcpy(&got, dest->Row(y) + static_cast<std::size_t>(x) * 4, 4);
      if (got != want) {
        FAIL() << "pixel (" << x << ", " << y << "): expected 0x" << std::hex << want
               << ", actual 0x" << got;
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Copies, StretchCopyTest,
    ::testing::Values(
        CopyCase{"same_width_32", 32, 9, 4, 9, 4, Rect(0, 0, 9, 4), Rect(0, 0, 9, 4)},
        CopyCase{"same_width_24", 24, 7, 3, 7, 3, Rect(0, 0, 7, 3), Rect(0, 0, 7, 3)},
        CopyCase{"shrunk_24", 24, 13, 9, 5, 4, Rect(0, 0, 5, 4), Rect(0, 0, 13, 9)},
        CopyCase{"enlarged_16", 16, 3, 2, 11, 7, Rect(0, 0, 11, 7), Rect(0, 0, 3, 2)},
        CopyCase{"palette_1_bit", 1, 19, 3, 23, 5, Rect(0, 0, 23, 5), Rect(0, 0, 19, 3)},
        CopyCase{"palette_2_bit", 2, 10, 3, 7, 3, Rect(0, 0, 7, 3), Rect(0, 0, 10, 3)},
        CopyCase{"palette_4_bit", 4, 9, 4, 9, 4, Rect(0, 0, 9, 4), Rect(0, 0, 9, 4)},
        CopyCase{"palette_8_bit", 8, 6, 6, 4, 9, Rect(0, 0, 4, 9), Rect(0, 0, 6, 6)},
        // Rectangles past both images: samples outside the source give 0,
        // destination pixels outside the image are never written.
        CopyCase{"source_rect_past_the_source_24", 24, 6, 5, 8, 6, Rect(0, 0, 8, 6),
                 Rect(-2, -1, 7, 6)},
        CopyCase{"dest_rect_past_the_dest_32", 32, 5, 5, 6, 6, Rect(-3, 2, 7, 9), Rect(0, 0, 5, 5)},
        CopyCase{"source_offset_same_width_32", 32, 10, 4, 6, 4, Rect(1, 0, 5, 4),
                 Rect(3, 0, 7, 4)},
        // Destination columns in more than one chunk, the later ones starting
        // part-way into a byte of 4-bit pixels.
        CopyCase{"chunks_of_columns_4_bit", 4, 30001, 2, 40003, 2, Rect(0, 0, 40003, 2),
                 Rect(0, 0, 30001, 2)},
        CopyCase{"chunks_of_columns_24", 24, 33000, 1, 33000, 2, Rect(0, 0, 33000, 2),
                 Rect(0, 0, 33000, 1)},
        // Rows longer than a chunk may span: each sampled column apart.
        CopyCase{"long_rows_shrunk_32", 32, 900000, 2, 5, 3, Rect(0, 0, 5, 3),
                 Rect(0, 0, 900000, 2)},
        CopyCase{"long_rows_shrunk_1_bit", 1, 9000001, 1, 6, 1, Rect(0, 0, 6, 1),
                 Rect(0, 0, 9000001, 1)}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace glyphstrip
