// A 32-bit image whose fourth bytes are free of every colour mask and zero
// in every pixel is made opaque; any other keeps them. A load reads the
// whole image, the composition the file's rows as it copies them: both must
// see the same fourth bytes for every shape of file, including files
// whose image-size field says more or less than their pixels, followed by
// bytes that are not zero, and masks reaching the fourth byte by one bit.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "composer/base/tstringlist.h"
#include "composer/bitmap/tbitmap.h"
#include "composer/bmp/bmp_reader.h"
#include "composer/compose/compose_glyph_strip.h"
#include "testing/bmp_builder.h"
#include "testing/reference_compose.h"
#include "testing/scratch_dir.h"
#include "testing/strip_compare.h"

namespace glyphstrip {
namespace {

using testkit::Bytes;
using Masks = std::array<std::uint32_t, 3>;  // red, green, blue

constexpr int kWidth = 3;
constexpr int kHeight = 2;
constexpr std::size_t kPixelBytes = kWidth * kHeight * 4;
constexpr Masks kFreeTopByte{0x00FF0000, 0x0000FF00, 0x000000FF};

// A 3 × 2 32-bit file; (x, y) counts from the top as displayed.
struct TFile {
  std::uint32_t compression = 0;
  Masks masks = kFreeTopByte;  // with bit fields
  std::optional<std::uint32_t> image_size = {};
  bool top_down = false;
  std::function<std::uint32_t(int x, int y)> alpha = [](int, int) { return 0u; };
  std::size_t pixel_bytes = kPixelBytes;  // of the image's bytes, how many the file holds
  Bytes after = {};                       // what follows them
};

Bytes Build(const TFile& f) {
  testkit::BmpLayout s;
  s.width = kWidth;
  s.height = f.top_down ? -kHeight : kHeight;
  s.compression = f.compression;
  if (f.compression == 3) s.masks = f.masks;
  s.pixels = testkit::PackRows(kWidth, kHeight, 32, f.top_down, [&f](int x, int y) {
    return f.alpha(x, y) << 24 | static_cast<std::uint32_t>(0x80 + x) << 16 |
           static_cast<std::uint32_t>(0x40 + 0x10 * y) << 8 |
           static_cast<std::uint32_t>(0x10 + 0x20 * x + y);
  });
  s.pixels.resize(f.pixel_bytes);
  s.pixels.insert(s.pixels.end(), f.after.begin(), f.after.end());
  s.image_size = f.image_size.value_or(static_cast<std::uint32_t>(kPixelBytes));
  return testkit::BuildBmp(s);
}

std::function<std::uint32_t(int, int)> AlphaAt(int x0, int y0, std::uint32_t a) {
  return [=](int x, int y) { return x == x0 && y == y0 ? a : 0u; };
}

using Fourth = std::vector<std::uint8_t>;  // one a pixel, rows from the top
const Fourth kOpaque(kWidth* kHeight, 255);
const Fourth kZero(kWidth* kHeight, 0);

struct TRuleCase {
  const char* name;
  TFile file;
  Fourth loaded;  // fourth bytes of the loaded image
  Fourth drawn;   // fourth bytes of its cell in a strip of its own
  friend void PrintTo(const TRuleCase& c, std::ostream* os) { *os << c.name; }
};

const Bytes kNotZero(8, 0xFF);

std::vector<TRuleCase> Cases() {
  const Fourth first{9, 0, 0, 0, 0, 0};
  const Fourth top_right{0, 0, 9, 0, 0, 0};
  const Fourth bottom_right{0, 0, 0, 0, 0, 9};
  return {
      {"uncompressed_all_zero", {}, kOpaque, kOpaque},
      {"uncompressed_alpha_in_the_first_pixel", {.alpha = AlphaAt(0, 0, 9)}, first, first},
      // The last pixel in memory, and the last in a bottom-up file.
      {"uncompressed_alpha_only_in_the_bottom_right_pixel",
       {.alpha = AlphaAt(2, 1, 9)},
       bottom_right,
       bottom_right},
      {"uncompressed_alpha_only_in_the_top_right_pixel",
       {.alpha = AlphaAt(2, 0, 9)},
       top_right,
       top_right},
      {"top_down_alpha_only_in_the_bottom_right_pixel",
       {.top_down = true, .alpha = AlphaAt(2, 1, 9)},
       bottom_right,
       bottom_right},
      // Pixels the file lacks count as zero.
      {"short_file", {.pixel_bytes = 6}, kOpaque, kOpaque},
      {"short_file_with_alpha_before_its_end",
       {.alpha = AlphaAt(1, 1, 9), .pixel_bytes = 8},
       {0, 0, 0, 0, 9, 0},
       {0, 0, 0, 0, 9, 0}},
      // Uncompressed files hold the computed size, whatever the field says.
      {"uncompressed_image_size_under_is_ignored",
       {.image_size = 12, .after = kNotZero},
       kOpaque,
       kOpaque},
      {"uncompressed_image_size_under_with_alpha_at_the_end",
       {.image_size = 12, .alpha = AlphaAt(2, 0, 9), .after = kNotZero},
       top_right,
       top_right},
      // Bit fields: the field's size, never more than the computed one.
      {"bit_fields_image_size_over_then_bytes_not_zero",
       {.compression = 3, .image_size = kPixelBytes + 8, .after = kNotZero},
       kOpaque,
       kOpaque},
      {"bit_fields_image_size_far_over_then_bytes_not_zero",
       {.compression = 3, .image_size = 1000, .after = kNotZero},
       kOpaque,
       kOpaque},
      {"bit_fields_image_size_over_with_alpha_at_the_end",
       {.compression = 3,
        .image_size = kPixelBytes + 8,
        .alpha = AlphaAt(2, 0, 9),
        .after = kNotZero},
       top_right,
       top_right},
      // One row is read; the other, with its fourth bytes set, is not.
      {"bit_fields_image_size_under",
       {.compression = 3, .image_size = 12, .alpha = [](int, int y) { return y == 0 ? 7u : 0u; }},
       kOpaque,
       kOpaque},
      {"bit_fields_image_size_zero_then_bytes_not_zero",
       {.compression = 3, .image_size = 0, .after = kNotZero},
       kOpaque,
       kOpaque},
      // Masks that end at bit 23 leave the fourth byte free; one that reaches
      // bit 24, or holds bit 31 alone, takes it, and no alpha travels.
      {"bit_fields_masks_ending_at_bit_23", {.compression = 3}, kOpaque, kOpaque},
      {"bit_fields_mask_reaching_bit_24",
       {.compression = 3, .masks = {0x01FF0000, 0x0000FF00, 0x000000FF}},
       kZero,
       kOpaque},
      {"bit_fields_mask_of_bit_31_alone",
       {.compression = 3, .masks = {0x80000000u, 0x0000FF00, 0x000000FF}},
       kZero,
       kOpaque},
      {"bit_fields_mask_of_bit_31_alone_with_alpha",
       {.compression = 3,
        .masks = {0x80000000u, 0x0000FF00, 0x000000FF},
        .alpha = AlphaAt(0, 0, 0x80)},
       {0x80, 0, 0, 0, 0, 0},
       kOpaque},
      {"bit_fields_using_the_top_byte",
       {.compression = 3, .masks = {0xFF000000u, 0x0000FF00, 0x000000FF}},
       kZero,
       kOpaque},
  };
}

Fourth FourthBytes(const TImageData& image) {
  Fourth out;
  for (int y = 0; y < image.height; ++y) {
    for (int x = 0; x < image.width; ++x) out.push_back(image.Row(y)[x * 4 + 3]);
  }
  return out;
}

class FourthByteRuleTest : public ::testing::TestWithParam<TRuleCase> {
 protected:
  std::string Write(const std::string& name, const Bytes& bytes) {
    const std::string path = scratch_ / name;
    testkit::WriteFile(path, bytes);
    return path;
  }
  testkit::TScratchDir scratch_;
};

TEST_P(FourthByteRuleTest, LoadedAndComposedAlike) {
  const TRuleCase& c = GetParam();
  const Bytes bytes = Build(c.file);
  const std::string source = Write("source.bmp", bytes);

  EXPECT_EQ(FourthBytes(*ReadBmp(bytes)), c.loaded);
  EXPECT_EQ(FourthBytes(*ReadBmpFile(source)), c.loaded);

  TStringList alone;
  alone.Add(source);
  TBitmap plain;
  testkit::ComposeReference(alone, plain);
  TBitmap composed;
  ComposeGlyphStrip(alone, composed);
  EXPECT_EQ(FourthBytes(plain.Image()), c.drawn);
  EXPECT_EQ(testkit::StripDifference(plain, composed), "");

  // After a 32-bit source with alpha the work bitmap premultiplies this one:
  // fourth bytes taken for alpha 0 would blacken it.
  TStringList after_alpha;
  after_alpha.Add(Write("first.bmp", Build({.alpha = [](int x, int y) {
                          return static_cast<std::uint32_t>(60 * x + 90 * y);
                        }})));
  after_alpha.Add(source);
  TBitmap plain_after;
  testkit::ComposeReference(after_alpha, plain_after);
  TBitmap composed_after;
  ComposeGlyphStrip(after_alpha, composed_after);
  EXPECT_EQ(testkit::StripDifference(plain_after, composed_after), "");
}

// Only the fourth byte changes.
TEST(FourthByteRule, ColoursStayAsStored) {
  const auto image = ReadBmp(Build({}));
  EXPECT_EQ(image->Row(1)[0], 0x11);
  EXPECT_EQ(image->Row(1)[1], 0x50);
  EXPECT_EQ(image->Row(0)[2 * 4 + 2], 0x82);
}

INSTANTIATE_TEST_SUITE_P(Files, FourthByteRuleTest, ::testing::ValuesIn(Cases()),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace glyphstrip
