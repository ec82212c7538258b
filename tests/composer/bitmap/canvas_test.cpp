/*
 * Checks CopyRect, which copies a rectangle between bitmaps while scaling, clipping and converting
 * to 32-bit display pixels. Destinations are sized with SetSize, which fills them with white, so a
 * pixel that is still white was not written. Sources either carry their own coordinates as
 * colours, which shows where each copied pixel was sampled, or hold a single pixel of the format
 * under test. The last tests cover destinations that are refused, shared with another bitmap, or
 * the same as the source.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "composer/base/errors.h"
#include "composer/base/string_table.h"
#include "composer/bitmap/tbitmap.h"
#include "testing/pixel_probe.h"

namespace glyphstrip {
namespace {

using Pixel = testkit::TPixel;
using testkit::StoredPixel;

// The fill of a fresh destination. Pixels from Coordinates cannot be taken for it, as their third
// and fourth bytes are 7 and 100.
constexpr Pixel kWhite{255, 255, 255, 255};

// A 32-bit source whose pixel (x, y) is {x, y, 7, 100}: each copied pixel
// says where it was sampled.
std::shared_ptr<TImageData> Coordinates(int width, int height) {
  auto image = TImageData::CreateDevice(width, height);
  // With this format the image serves only as a source, since drawing into a pf32bit image is
  // refused. A test that draws into it must set pfDevice first.
  image->pixel_format = pf32bit;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      // Each coordinate has to fit in one byte, so the images must not be wider or higher than
      // 256.
      const Pixel p{static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y), 7, 100};
      std::memcpy(image->Row(y) + x * 4, p.data(), 4);
    }
  }
  return image;
}

// One scaling from a source size to a destination size. xs needs dest_w entries and ys dest_h, as
// the test indexes them by destination column and row.
struct ScaleCase {
  const char* name;
  int src_w, src_h, dest_w, dest_h;
  std::vector<int> xs;  // source column sampled for each destination column
  std::vector<int> ys;
};

// Shows the case by name in GoogleTest's output rather than as the raw bytes of the struct.
void PrintTo(const ScaleCase& c, std::ostream* os) {
  *os << c.name;
}

class ScaleTest : public ::testing::TestWithParam<ScaleCase> {};

TEST_P(ScaleTest, SamplesPixelCentres) {
  const ScaleCase& c = GetParam();
  TBitmap source;
  source.SetImage(Coordinates(c.src_w, c.src_h));
  TBitmap dest;
  // Leaves a spare column on each side of the rectangle and a spare row above it, so that a copy
  // reaching too far there would spoil white pixels.
  dest.SetSize(c.dest_w + 2, c.dest_h + 1);
  dest.Canvas().CopyRect(Rect(1, 1, 1 + c.dest_w, 1 + c.dest_h), source.Canvas(),
                         Rect(0, 0, c.src_w, c.src_h));
  for (int y = 0; y < c.dest_h + 1; ++y) {
    for (int x = 0; x < c.dest_w + 2; ++x) {
      // Tested before xs and ys are read, since x - 1 would be -1 in the left margin. The lower
      // edge needs no test because the loop over y ends there.
      const bool inside = x >= 1 && x <= c.dest_w && y >= 1;
      const Pixel expected = inside ? Pixel{static_cast<std::uint8_t>(c.xs[x - 1]),
                                            static_cast<std::uint8_t>(c.ys[y - 1]), 7, 100}
                                    : kWhite;
      EXPECT_EQ(StoredPixel(dest, x, y), expected) << "at " << x << "," << y;
    }
  }
}

// The source index is (2d + 1)·source / (2·destination), rounded down, where d is the destination
// index. For odd_shrink the columns are 7/6, 21/6 and 35/6, which give 1, 3 and 5, and the rows
// 5/4 and 15/4, which give 1 and 3.
INSTANTIATE_TEST_SUITE_P(
    Sizes, ScaleTest,
    ::testing::Values(ScaleCase{"same", 3, 2, 3, 2, {0, 1, 2}, {0, 1}},
                      // Column d takes ((2d + 1)·4) / 4: the right pixel of each pair.
                      ScaleCase{"halve", 4, 4, 2, 2, {1, 3}, {1, 3}},
                      // ((2d + 1)·2) / 10 for d = 0..4.
                      ScaleCase{"enlarge", 2, 2, 5, 3, {0, 0, 1, 1, 1}, {0, 1, 1}},
                      ScaleCase{"odd_shrink", 7, 5, 3, 2, {1, 3, 5}, {1, 3}},
                      ScaleCase{"one_pixel_fills", 1, 1, 4, 2, {0, 0, 0, 0}, {0, 0}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CanvasTest, SourceRectangleOffsetsTheSampling) {
  TBitmap source;
  source.SetImage(Coordinates(6, 4));
  TBitmap dest;
  dest.SetSize(2, 1);
  // A source part of 4 by 2 pixels shrinks to 2 by 1. The columns are 2 + 4/4 = 3 and 2 + 12/4 =
  // 5, and the row is 1 + 2/2 = 2.
  dest.Canvas().CopyRect(Rect(0, 0, 2, 1), source.Canvas(), Rect(2, 1, 6, 3));
  EXPECT_EQ(StoredPixel(dest, 0, 0), (Pixel{3, 2, 7, 100}));
  EXPECT_EQ(StoredPixel(dest, 1, 0), (Pixel{5, 2, 7, 100}));
}

TEST(CanvasTest, ClipsToTheDestinationKeepingTheScale) {
  TBitmap source;
  source.SetImage(Coordinates(4, 1));
  TBitmap dest;
  dest.SetSize(3, 1);
  // Half the rectangle lies left of the image: columns 2 and 3 of it land on 0 and 1.
  dest.Canvas().CopyRect(Rect(-2, 0, 2, 1), source.Canvas(), Rect(0, 0, 4, 1));
  // The scale comes from the whole rectangle, 4 columns to 4. Had the source been squeezed into
  // the two visible columns, they would hold 1 and 3 instead of 2 and 3.
  EXPECT_EQ(StoredPixel(dest, 0, 0), (Pixel{2, 0, 7, 100}));
  EXPECT_EQ(StoredPixel(dest, 1, 0), (Pixel{3, 0, 7, 100}));
  EXPECT_EQ(StoredPixel(dest, 2, 0), kWhite);
}

TEST(CanvasTest, ZeroSizeRectanglesCopyNothing) {
  TBitmap source;
  source.SetImage(Coordinates(2, 2));
  TBitmap empty;
  TBitmap dest;
  dest.SetSize(2, 2);
  // In turn: a destination of no width, an empty source bitmap with an empty rectangle, and a
  // destination whose right edge lies left of its left edge. The sources go in as pointers, so the
  // tuples copy no bitmap.
  for (const auto& [d, s, from] : {std::tuple{Rect(0, 0, 0, 2), Rect(0, 0, 2, 2), &source},
                                   std::tuple{Rect(0, 0, 2, 2), Rect(0, 0, 0, 0), &empty},
                                   std::tuple{Rect(2, 0, 1, 2), Rect(0, 0, 2, 2), &source}}) {
    dest.Canvas().CopyRect(d, from->Canvas(), s);
  }
  for (int y = 0; y < 2; ++y) {
    for (int x = 0; x < 2; ++x) EXPECT_EQ(StoredPixel(dest, x, y), kWhite);
  }
  // The reverse case: drawing into an empty bitmap must neither throw nor give it a size.
  TBitmap nothing;
  nothing.Canvas().CopyRect(Rect(0, 0, 4, 4), source.Canvas(), Rect(0, 0, 2, 2));
  EXPECT_TRUE(nothing.Empty());
}

// One source pixel of each storage format, as the 32-bit destination gets it.
struct ConversionCase {
  const char* name;
  std::uint16_t bits;
  std::array<std::uint32_t, 3> masks;  // red, green, blue; 0: none
  std::vector<std::uint32_t> palette;
  std::vector<std::uint8_t> row;  // stored bytes of the one-pixel row
  bool from_rle;
  Pixel expected;
};

void PrintTo(const ConversionCase& c, std::ostream* os) {
  *os << c.name;
}

class ConversionTest : public ::testing::TestWithParam<ConversionCase> {};

TEST_P(ConversionTest, ConvertsIntoDisplayPixels) {
  const ConversionCase& c = GetParam();
  auto image = TImageData::Create(1, 1, c.bits);
  // A mask of 0 means that the channel has no bits, which is how the rows for palette formats and
  // 24-bit pixels leave the masks unused.
  image->masks = {TChannelMask::FromMask(c.masks[0]), TChannelMask::FromMask(c.masks[1]),
                  TChannelMask::FromMask(c.masks[2])};
  image->palette = c.palette;
  image->decoded_from_rle = c.from_rle;
  std::memcpy(image->Row(0), c.row.data(), c.row.size());
  TBitmap source;
  source.SetImage(image);
  TBitmap dest;
  dest.SetSize(1, 1);
  dest.Canvas().CopyRect(Rect(0, 0, 1, 1), source.Canvas(), Rect(0, 0, 1, 1));
  EXPECT_EQ(StoredPixel(dest, 0, 0), c.expected);
}

constexpr std::array<std::uint32_t, 3> k888{0x00FF0000, 0x0000FF00, 0x000000FF};
constexpr std::array<std::uint32_t, 3> k555{0x7C00, 0x03E0, 0x001F};
// Green has six bits here, so it widens from 63 steps where red and blue widen from 31.
constexpr std::array<std::uint32_t, 3> k565{0xF800, 0x07E0, 0x001F};

// Packed pixels begin at the high bits: 0x80 is index 1 in one-bit data and 0xC0 is index 3 in
// two-bit data. Wider values are stored low byte first, so 0xE0, 0x0F is 0x0FE0, with red 1, green
// 63 and blue 0. The expected pixel is blue, green, red, alpha, and its alpha is 255 unless the
// source has a spare fourth byte and was not decoded from RLE.
INSTANTIATE_TEST_SUITE_P(
    Formats, ConversionTest,
    ::testing::Values(
        ConversionCase{
            "one_bit", 1, {}, {0x000000, 0x102030}, {0x80}, false, {0x30, 0x20, 0x10, 255}},
        ConversionCase{"two_bit", 2, {}, {0, 0, 0, 0x0000FF}, {0xC0}, false, {255, 0, 0, 255}},
        ConversionCase{"four_bit", 4, {}, {0, 0x00FF00}, {0x10}, false, {0, 255, 0, 255}},
        ConversionCase{"eight_bit", 8, {}, {0, 0, 0xABCDEF}, {2}, false, {0xEF, 0xCD, 0xAB, 255}},
        ConversionCase{"index_past_table", 8, {}, {0xFFFFFF}, {9}, false, {0, 0, 0, 255}},
        // Blue 16 of 31 widens to (2·16·255 + 31) / 62 = 132.
        ConversionCase{"fifteen_bit", 16, k555, {}, {0x10, 0x7C}, false, {132, 0, 255, 255}},
        // Green 63 of 63 and red 1 of 31: (2·255 + 31) / 62 = 8.
        ConversionCase{"sixteen_bit", 16, k565, {}, {0xE0, 0x0F}, false, {0, 255, 8, 255}},
        ConversionCase{"twenty_four_bit", 24, {}, {}, {1, 2, 3}, false, {1, 2, 3, 255}},
        ConversionCase{
            "thirty_two_bit_keeps_fourth_byte", 32, k888, {}, {1, 2, 3, 4}, false, {1, 2, 3, 4}},
        // Red in the low byte, blue in the third: the fourth byte is still free.
        ConversionCase{"bit_fields_free_top",
                       32,
                       {0x000000FF, 0x0000FF00, 0x00FF0000},
                       {},
                       {1, 2, 3, 4},
                       false,
                       {3, 2, 1, 4}},
        // Red taken from the fourth byte: no alpha travels.
        ConversionCase{"bit_fields_using_top",
                       32,
                       {0xFF000000, 0x00FF0000, 0x0000FF00},
                       {},
                       {1, 2, 3, 4},
                       false,
                       {2, 3, 4, 255}},
        // Ten-bit channels; red reaches into bits 24–29, so the pixel is opaque.
        // Blue 1000 widens to 249 (its low byte is 232, its high eight bits
        // 250), green 512 to 128 (low byte 0), red 3 to 1 (high bits 0).
        ConversionCase{"ten_bit_fields",
                       32,
                       {0x3FF00000, 0x000FFC00, 0x000003FF},
                       {},
                       {0xE8, 0x03, 0x38, 0x00},
                       false,
                       {249, 128, 1, 255}},
        // One channel of all 32 bits: 2^31 of 2^32 − 1 widens to 128, and
        // 0xFF000000 to 254 (its high byte is 255, its low byte 0).
        ConversionCase{"thirty_two_bit_channel",
                       32,
                       {0xFFFFFFFF, 0, 0},
                       {},
                       {0x00, 0x00, 0x00, 0x80},
                       false,
                       {0, 0, 128, 255}},
        ConversionCase{"thirty_two_bit_channel_near_the_top",
                       32,
                       {0xFFFFFFFF, 0, 0},
                       {},
                       {0x00, 0x00, 0x00, 0xFF},
                       false,
                       {0, 0, 254, 255}},
        ConversionCase{"decoded_rle_is_opaque", 32, k888, {}, {1, 2, 3, 0}, true, {1, 2, 3, 255}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CanvasTest, RefusesToDrawIntoAnImageOutsideTheDisplayFormat) {
  TBitmap source;
  source.SetImage(Coordinates(1, 1));
  // The pf32bit row has as many bits as a display image and is refused all the same, so the bit
  // count alone does not make an image drawable.
  for (auto [bits, format] : {std::pair<std::uint16_t, TPixelFormat>{24, pf24bit},
                              std::pair<std::uint16_t, TPixelFormat>{32, pf32bit},
                              std::pair<std::uint16_t, TPixelFormat>{8, pf8bit}}) {
    auto image = TImageData::Create(1, 1, bits);
    image->pixel_format = format;
    TBitmap dest;
    dest.SetImage(image);
    try {
      dest.Canvas().CopyRect(Rect(0, 0, 1, 1), source.Canvas(), Rect(0, 0, 1, 1));
      // Without this line a call that threw nothing would let the test pass.
      ADD_FAILURE() << "no exception for " << bits << " bits";
    } catch (const EInvalidOperation& e) {
      EXPECT_EQ(e.Message(), SNoCanvasHandle);
    }
  }
}

TEST(CanvasTest, DestinationDetachesFromItsSharers) {
  TBitmap source;
  source.SetImage(Coordinates(1, 1));
  TBitmap dest;
  dest.SetSize(1, 1);
  TBitmap copy;
  // The copy shares dest's image while it is still white. A draw that wrote into the shared pixels
  // would turn this bitmap's pixel into 0, 0, 7, 100 too.
  copy.Assign(dest);
  dest.Canvas().CopyRect(Rect(0, 0, 1, 1), source.Canvas(), Rect(0, 0, 1, 1));
  EXPECT_EQ(StoredPixel(dest, 0, 0), (Pixel{0, 0, 7, 100}));
  EXPECT_EQ(StoredPixel(copy, 0, 0), kWhite);
}

TEST(CanvasTest, CopyWithinOneImageReadsTheOriginalPixels) {
  auto image = Coordinates(4, 1);
  // Coordinates marks its image pf32bit, but here the same image is also the destination, which
  // has to be pfDevice.
  image->pixel_format = pfDevice;
  TBitmap b;
  b.SetImage(std::move(image));
  // Shifting right by one: a copy that wrote as it read would smear column 0.
  b.Canvas().CopyRect(Rect(1, 0, 4, 1), b.Canvas(), Rect(0, 0, 3, 1));
  // Columns 0 to 2 land on 1 to 3 and column 0 keeps its value, so the row reads 0, 0, 1, 2. A
  // smeared copy would read 0, 0, 0, 0.
  for (int x = 0; x < 4; ++x) {
    EXPECT_EQ(StoredPixel(b, x, 0)[0], x == 0 ? 0 : x - 1) << "column " << x;
  }
}

}  // namespace
}  // namespace glyphstrip
