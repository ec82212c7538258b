/*
 * Checks TBitmap: its defaults, sizing, sharing, alpha formats, transparent colour and loading.
 * The tests hand it a small image through SetImage or a built BMP through LoadFromMemory, and read
 * the stored bytes back with StoredPixel, in the order blue, green, red, alpha. The order of calls
 * matters: SetAlphaFormat on an empty bitmap only records the format, while on one that holds a
 * 32-bit image it may rescale the colours. Bitmaps share an image after Assign until one of them
 * writes.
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
#include "composer/bitmap/tbitmap.h"
#include "testing/bmp_builder.h"
#include "testing/pixel_probe.h"

namespace glyphstrip {
namespace {

using Pixel = testkit::TPixel;
using testkit::StoredPixel;

// Makes a 1 by 1 image whose four stored bytes are p. With from_rle it is marked as decoded from
// RLE, and its fourth byte then does not count as alpha although the image has 32 bits.
std::shared_ptr<TImageData> OnePixel32(Pixel p, bool from_rle = false) {
  auto image = TImageData::CreateDevice(1, 1);
  image->pixel_format = from_rle ? pfDevice : pf32bit;
  image->decoded_from_rle = from_rle;
  std::memcpy(image->Row(0), p.data(), 4);
  return image;
}

TEST(BitmapTest, StartsEmptyWithDefaults) {
  TBitmap b;
  EXPECT_EQ(b.Width(), 0);
  EXPECT_EQ(b.Height(), 0);
  EXPECT_TRUE(b.Empty());
  EXPECT_EQ(b.PixelFormat(), pfDevice);
  EXPECT_EQ(b.AlphaFormat(), afIgnored);
  EXPECT_EQ(b.TransparentMode(), tmAuto);
  EXPECT_EQ(b.TransparentColor(), clDefault);
  // Even an empty bitmap holds an image object, so the shared image is not null.
  ASSERT_NE(b.SharedImage(), nullptr);
}

// Premultiplying on leaving afIgnored and un-premultiplying on entering it,
// against values worked out by hand.
struct AlphaCase {
  const char* name;
  Pixel stored;
  Pixel premultiplied;  // after afIgnored -> afDefined
  Pixel restored;       // `premultiplied` taken back to afIgnored
};

// Prints the case's name in GoogleTest's output. The default dump of bytes would include pointer
// values, which can differ from run to run.
void PrintTo(const AlphaCase& c, std::ostream* os) {
  *os << c.name;
}

class AlphaArithmeticTest : public ::testing::TestWithParam<AlphaCase> {};

TEST_P(AlphaArithmeticTest, PremultipliesAndRestores) {
  const AlphaCase& c = GetParam();
  TBitmap b;
  b.SetImage(OnePixel32(c.stored));
  b.SetAlphaFormat(afDefined);
  EXPECT_EQ(StoredPixel(b, 0, 0), c.premultiplied);
  // The way back starts from bytes that were already rounded, so it need not give the stored
  // colour again: 200 became 100 and returns as 199.
  b.SetAlphaFormat(afIgnored);
  EXPECT_EQ(StoredPixel(b, 0, 0), c.restored);
}

INSTANTIATE_TEST_SUITE_P(
    Pixels, AlphaArithmeticTest,
    ::testing::Values(
        // 200·128/255 = 100.4, 100·128/255 = 50.2, 50·128/255 = 25.1; back: 100·255/128 = 199.2
        AlphaCase{"half", {200, 100, 50, 128}, {100, 50, 25, 128}, {199, 100, 50, 128}},
        AlphaCase{"opaque", {200, 100, 1, 255}, {200, 100, 1, 255}, {200, 100, 1, 255}},
        // Alpha 0 loses the colour for good.
        AlphaCase{"clear", {200, 100, 50, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}},
        // 1·128/255 = 0.502 rounds up; 1·255/128 = 1.99 rounds to 2.
        AlphaCase{"rounding", {1, 0, 255, 128}, {1, 0, 128, 128}, {2, 0, 255, 128}},
        // 64·255/128 = 127.5: halves go up.
        AlphaCase{"half_up", {128, 0, 0, 128}, {64, 0, 0, 128}, {128, 0, 0, 128}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(BitmapTest, UnpremultiplySaturatesColourAboveAlpha) {
  TBitmap b;
  // Set while the bitmap is empty, so the pixel that follows counts as premultiplied already and
  // SetImage leaves it as it is. Setting it after SetImage would multiply the colours first and
  // bring none above its alpha.
  b.SetAlphaFormat(afDefined);
  b.SetImage(
      OnePixel32({200, 100, 50, 100}));  // as a byte-wise premultiplied bit-field source leaves it
  b.SetAlphaFormat(afIgnored);
  // 200·255/100 = 510 would wrap to 254 in 8 bits; 50·255/100 = 127.5 goes up.
  EXPECT_EQ(StoredPixel(b, 0, 0), (Pixel{255, 255, 128, 100}));
}

// What a change of format does to the pixel; the test maps each value to one expected result.
enum class Effect { kNone, kPremultiply, kUnpremultiply };

struct TransitionCase {
  TAlphaFormat from;
  TAlphaFormat to;
  Effect effect;
};

// GoogleTest allows only letters, digits and underscores in the name of a parameterized test, so
// the formats are spelled out as plain words.
const char* AlphaFormatName(TAlphaFormat format) {
  switch (format) {
    case afIgnored:
      return "ignored";
    case afDefined:
      return "defined";
    case afPremultiplied:
      return "premultiplied";
  }
  return "unknown";
}

// Gives names such as ignored_to_defined. They must be unique within the suite, so a pair may be
// listed only once.
std::string TransitionName(const TransitionCase& c) {
  return std::string(AlphaFormatName(c.from)) + "_to_" + AlphaFormatName(c.to);
}

void PrintTo(const TransitionCase& c, std::ostream* os) {
  *os << TransitionName(c);
}

class AlphaTransitionTest : public ::testing::TestWithParam<TransitionCase> {};

// afDefined and afPremultiplied both stand for colours already multiplied by alpha, so going from
// one to the other leaves the bytes alone.
TEST_P(AlphaTransitionTest, ChangesPixelsOnlyAcrossIgnored) {
  const auto [from, to, effect] = GetParam();
  constexpr Pixel kStored{200, 100, 50, 128};
  // With alpha 128, premultiplying halves the colours to 100, 50 and 25. Going the other way,
  // 200·255/128 = 398 is held at 255, 100 gives 199.2 and so 199, and 50 gives 99.6 and so 100.
  const Pixel expected = effect == Effect::kPremultiply     ? Pixel{100, 50, 25, 128}
                         : effect == Effect::kUnpremultiply ? Pixel{255, 199, 100, 128}
                                                            : kStored;
  TBitmap b;
  b.SetAlphaFormat(from);  // empty: only the value is recorded
  b.SetImage(OnePixel32(kStored));
  b.SetAlphaFormat(to);
  EXPECT_EQ(b.AlphaFormat(), to);
  EXPECT_EQ(StoredPixel(b, 0, 0), expected);
}

INSTANTIATE_TEST_SUITE_P(
    AllPairs, AlphaTransitionTest,
    ::testing::Values(TransitionCase{afIgnored, afIgnored, Effect::kNone},
                      TransitionCase{afIgnored, afDefined, Effect::kPremultiply},
                      TransitionCase{afIgnored, afPremultiplied, Effect::kPremultiply},
                      TransitionCase{afDefined, afDefined, Effect::kNone},
                      TransitionCase{afDefined, afPremultiplied, Effect::kNone},
                      TransitionCase{afDefined, afIgnored, Effect::kUnpremultiply},
                      TransitionCase{afPremultiplied, afDefined, Effect::kNone},
                      TransitionCase{afPremultiplied, afIgnored, Effect::kUnpremultiply}),
    [](const auto& info) { return TransitionName(info.param); });

TEST(BitmapTest, AlphaChangeLeavesImagesWithoutAlphaBytes) {
  TBitmap rle;
  rle.SetImage(OnePixel32({200, 100, 50, 128}, /*from_rle=*/true));
  rle.SetAlphaFormat(afDefined);
  EXPECT_EQ(StoredPixel(rle, 0, 0), (Pixel{200, 100, 50, 128}));

  // A 24-bit pixel has no fourth byte. Code that took four bytes a pixel would read the 10, which
  // is the second pixel's blue, as the alpha of the first.
  TBitmap rgb;
  auto image = TImageData::Create(2, 1, 24);
  const std::uint8_t bytes[] = {200, 100, 50, 10, 20, 128};
  std::memcpy(image->Row(0), bytes, sizeof bytes);
  rgb.SetImage(image);
  rgb.SetAlphaFormat(afDefined);
  EXPECT_EQ(std::memcmp(rgb.ScanLine(0), bytes, sizeof bytes), 0);
}

TEST(BitmapTest, SetSizeMakesWhiteDisplayImageAndKeepsAlphaMode) {
  TBitmap b;
  b.SetAlphaFormat(afDefined);
  b.SetSize(3, 2);
  EXPECT_EQ(b.Width(), 3);
  EXPECT_EQ(b.Height(), 2);
  EXPECT_EQ(b.PixelFormat(), pfDevice);
  EXPECT_EQ(b.Image().bits_per_pixel, 32);
  EXPECT_EQ(b.AlphaFormat(), afDefined);
  // White with alpha 255 is the same premultiplied or not, so the fresh image fits the alpha
  // format that was kept.
  for (int y = 0; y < 2; ++y) {
    for (int x = 0; x < 3; ++x) EXPECT_EQ(StoredPixel(b, x, y), (Pixel{255, 255, 255, 255}));
  }
}

TEST(BitmapTest, SetSizeToTheSameSizeKeepsThePixels) {
  TBitmap b;
  b.SetSize(2, 2);
  // A mark in the pixels: a new image would be white and have 255 here, as the change to 2 by 3
  // below shows.
  b.ScanLine(1)[0] = 7;
  b.SetSize(2, 2);
  EXPECT_EQ(b.ScanLine(1)[0], 7);
  b.SetSize(2, 3);
  EXPECT_EQ(b.ScanLine(1)[0], 255);
  // A refused size must leave the bitmap as it was, so the height is still 3 afterwards.
  EXPECT_THROW(b.SetSize(-1, 3), EInvalidGraphic);
  EXPECT_EQ(b.Height(), 3);
}

TEST(BitmapTest, AssignSharesUntilOneSideWrites) {
  TBitmap a;
  a.SetImage(OnePixel32({200, 100, 50, 128}));
  a.SetAlphaFormat(afPremultiplied);
  TBitmap b;
  b.Assign(a);
  EXPECT_EQ(b.SharedImage(), a.SharedImage());
  EXPECT_EQ(b.AlphaFormat(), afPremultiplied);
  EXPECT_EQ(b.TransparentMode(), a.TransparentMode());

  // ScanLine hands out memory to write to, so b has to get its own copy of the image before the
  // pointer is returned. Otherwise this write would change a as well.
  b.ScanLine(0)[0] = 1;
  EXPECT_NE(b.SharedImage(), a.SharedImage());
  EXPECT_EQ(StoredPixel(a, 0, 0), (Pixel{100, 50, 25, 128}));
  EXPECT_EQ(StoredPixel(b, 0, 0), (Pixel{1, 50, 25, 128}));

  // Un-premultiplying one of two sharers leaves the other's colour.
  TBitmap c;
  c.Assign(a);
  c.SetAlphaFormat(afIgnored);
  EXPECT_EQ(StoredPixel(a, 0, 0), (Pixel{100, 50, 25, 128}));
  EXPECT_EQ(StoredPixel(c, 0, 0), (Pixel{199, 100, 50, 128}));
}

// The transparent colour comes from column 0 of the bottom row, as $00BBGGRR.
struct ColourCase {
  const char* name;
  std::uint16_t bits;
  std::vector<std::uint32_t> palette;
  std::vector<std::uint8_t> bottom_row;  // stored bytes of row Height − 1
  TColor expected;
};

void PrintTo(const ColourCase& c, std::ostream* os) {
  *os << c.name;
}

class TransparentColorTest : public ::testing::TestWithParam<ColourCase> {};

TEST_P(TransparentColorTest, TakesBottomLeftPixel) {
  const ColourCase& c = GetParam();
  auto image = TImageData::Create(4, 2, c.bits);
  image->palette = c.palette;
  // Only 16-bit and 32-bit pixels get masks here; the smaller formats go through the palette and
  // 24-bit pixels have a fixed byte order. The 16-bit masks give five bits to each colour.
  if (c.bits == 16) {
    image->masks = {TChannelMask::FromMask(0x7C00), TChannelMask::FromMask(0x03E0),
                    TChannelMask::FromMask(0x001F)};
  } else if (c.bits == 32) {
    image->masks = {TChannelMask::FromMask(0x00FF0000), TChannelMask::FromMask(0x0000FF00),
                    TChannelMask::FromMask(0x000000FF)};
  }
  std::memset(image->Row(0), 0x55, image->stride);  // the top row must not matter
  std::memcpy(image->Row(1), c.bottom_row.data(), c.bottom_row.size());
  TBitmap b;
  b.SetImage(image);
  EXPECT_EQ(b.TransparentColor(), c.expected);
}

// Palette entries are written as red, green, blue and the result as blue, green, red, so entry
// 0x123456 ends in 563412. In the four-bit row, 0x20 holds index 2 in its high half, which is the
// left pixel. The fifteen-bit bytes 0x01, 0x7C are the little-endian value 0x7C01: red 31, green
// 0, blue 1.
INSTANTIATE_TEST_SUITE_P(
    Formats, TransparentColorTest,
    ::testing::Values(
        ColourCase{"one_bit_is_always_white", 1, {0x000000, 0x0000FF}, {0x00}, 0x02FFFFFF},
        ColourCase{"palette_entry", 8, {0x000000, 0x123456}, {1}, 0x02563412},
        ColourCase{"index_past_table_is_black", 8, {0x123456}, {5}, 0x02000000},
        ColourCase{"four_bit_high_nibble", 4, {0, 0, 0xFF0000}, {0x20}, 0x020000FF},
        // 5-5-5 red 31 and blue 1: 1 widens to (2·255 + 31) / 62 = 8.
        ColourCase{"fifteen_bit", 16, {}, {0x01, 0x7C}, 0x020800FF},
        ColourCase{"twenty_four_bit", 24, {}, {0x10, 0x20, 0x30}, 0x02102030},
        ColourCase{"thirty_two_bit", 32, {}, {0x10, 0x20, 0x30, 0x00}, 0x02102030}),
    [](const auto& info) { return std::string(info.param.name); });

// Loading keeps the alpha mode; a 32-bit image arriving while afDefined is
// premultiplied by its own fourth byte.
TEST(BitmapLoadTest, PremultipliesOnLoadOnlyWhenDefined) {
  // Stored low byte first, the value becomes 200, 100, 50, 128, which is the pixel the rows expect
  // when nothing is multiplied.
  const auto file = testkit::Bmp32(1, 1, [](int, int) { return 0x803264C8u; });  // A R G B
  struct Row {
    TAlphaFormat mode;
    Pixel expected;
  };
  for (const Row& row : {Row{afIgnored, {200, 100, 50, 128}}, Row{afDefined, {100, 50, 25, 128}},
                         Row{afPremultiplied, {200, 100, 50, 128}}}) {
    TBitmap b;
    // Must come before the load. Set afterwards, the format change itself would multiply the
    // colours, and the test would say nothing about loading.
    b.SetAlphaFormat(row.mode);
    b.LoadFromMemory(file);
    EXPECT_EQ(b.PixelFormat(), pf32bit);
    EXPECT_EQ(b.AlphaFormat(), row.mode);
    EXPECT_EQ(StoredPixel(b, 0, 0), row.expected) << "mode " << int(row.mode);
  }
}

TEST(BitmapLoadTest, PremultipliesBitFieldImageByItsStoredBytes) {
  testkit::BmpLayout s;
  s.width = 1;
  s.height = 1;
  s.compression = 3;
  // Red sits in the first byte here and blue in the third. The first three stored bytes are
  // multiplied by the fourth whichever colour they hold, so the result equals that of an ordinary
  // 32-bit image.
  s.masks = std::array<std::uint32_t, 3>{0x000000FF, 0x0000FF00, 0x00FF0000};  // red low
  s.pixels = {200, 100, 50, 128};
  TBitmap b;
  b.SetAlphaFormat(afDefined);
  b.LoadFromMemory(testkit::BuildBmp(s));
  EXPECT_EQ(b.PixelFormat(), pfCustom);
  EXPECT_EQ(StoredPixel(b, 0, 0), (Pixel{100, 50, 25, 128}));
}

TEST(BitmapLoadTest, FailureKeepsPreviousImage) {
  TBitmap b;
  b.SetAlphaFormat(afDefined);
  b.SetSize(2, 2);
  const auto before = b.SharedImage();
  const std::vector<std::uint8_t> not_bmp = {'X', 'Y', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  EXPECT_THROW(b.LoadFromMemory(not_bmp), EInvalidGraphic);
  // The bitmap must still hold the very same image object, not an equal copy, and keep its alpha
  // format.
  EXPECT_EQ(b.SharedImage(), before);
  EXPECT_EQ(b.AlphaFormat(), afDefined);

  b.LoadFromMemory({});  // a 0-byte file is an empty image, not an error
  EXPECT_TRUE(b.Empty());
  EXPECT_EQ(b.PixelFormat(), pfDevice);
}

}  // namespace
}  // namespace glyphstrip
