// The streamed composition against the plain one, on sources of every kind
// the reader takes: the same strip byte for byte, the same failure.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "composer/base/errors.h"
#include "composer/fast/streamed_compose.h"
#include "testing/bmp_builder.h"
#include "testing/scratch_dir.h"
#include "testing/strip_compare.h"

namespace glyphstrip {
namespace {

using testkit::Bytes;

// Colour and alpha varied by position so that every sampled pixel tells
// where it came from; alpha runs through 0, partial and 255.
std::uint32_t Argb(int x, int y) {
  // Evaluated left to right, this gives 0, 63, 127, 191 or 255. At x = 1, y = 0: 37 % 5 is 2, and
  // 2 * 255 / 4 is 127.
  const auto alpha = static_cast<std::uint32_t>((x * 37 + y * 11) % 5 * 255 / 4);
  return alpha << 24 | static_cast<std::uint32_t>(x * 5 % 256) << 16 |
         static_cast<std::uint32_t>(y * 9 % 256) << 8 | static_cast<std::uint32_t>((x ^ y) & 0xFF);
}

Bytes Alpha32(int w, int h) {
  return testkit::Bmp32(w, h, Argb);
}
// The last argument stores the rows from the top down; the picture is the same as Alpha32's.
Bytes TopDown32(int w, int h) {
  return testkit::Bmp32(w, h, Argb, true);
}
// Still 32 bits a pixel, but with every fourth byte 0, so the format alone does not tell that
// there is no alpha.
Bytes ZeroAlpha32(int w, int h) {
  return testkit::Bmp32(w, h, [](int x, int y) { return Argb(x, y) & 0xFFFFFFu; });
}
Bytes Rgb24(int w, int h) {
  return testkit::Bmp24(w, h, [](int x, int y) { return Argb(x, y) & 0xFFFFFFu; });
}

// 32-bit bit fields, red in the low byte and the fourth byte free.
Bytes Fields32(int w, int h) {
  // Argb's low byte, its blue, is read as red through these masks, so a reader that ignored them
  // would swap the two channels. No mask covers the fourth byte, which still holds Argb's alpha.
  return testkit::BuildBmp({.width = w,
                            .height = h,
                            .compression = 3,
                            .masks = std::array<std::uint32_t, 3>{0xFF, 0xFF00, 0xFF0000},
                            .pixels = testkit::PackRows(w, h, 32, false, Argb)});
}

Bytes Bits16(int w, int h, bool five_six_five) {
  // Green has six bits in the first set and five in the second, which leaves the top bit outside
  // every mask.
  const auto masks = five_six_five ? std::array<std::uint32_t, 3>{0xF800, 0x07E0, 0x001F}
                                   : std::array<std::uint32_t, 3>{0x7C00, 0x03E0, 0x001F};
  return testkit::BuildBmp({.width = w,
                            .height = h,
                            .bits_per_pixel = 16,
                            .compression = 3,
                            .masks = masks,
                            .pixels = testkit::PackRows(w, h, 16, false, [](int x, int y) {
                              return static_cast<std::uint32_t>(x * 2011 + y * 131) & 0xFFFF;
                            })});
}

// A palette image whose table is shorter than its indices reach.
Bytes Indexed(std::uint16_t bpp, int w, int h) {
  const std::uint32_t indices = 1u << bpp;
  std::vector<std::uint32_t> palette;
  // The cap of 200 shortens only the 8-bit table, which has 256 possible indices; 1, 2 and 4 bits
  // get their full 2, 4 and 16 entries.
  for (std::uint32_t i = 0; i < indices && i < 200; ++i) palette.push_back(i * 0x010305u);
  return testkit::BuildBmp({.width = w,
                            .height = h,
                            .bits_per_pixel = bpp,
                            .colors_used = static_cast<std::uint32_t>(palette.size()),
                            .palette = palette,
                            .pixels = testkit::PackRows(w, h, bpp, false, [indices](int x, int y) {
                              // The remainder keeps each index within bpp bits, as the packing
                              // needs.
                              return static_cast<std::uint32_t>(x + 3 * y) % indices;
                            })});
}

// RLE8: a run of each row's index, then a literal pair, rows ended early.
Bytes Rle8(int w, int h) {
  // The data holds for w of at least 5, so that run and literal fit the row, and for h up to 16,
  // since the row number is used as an index into a palette of 16.
  Bytes data;
  for (int y = 0; y < h; ++y) {
    data.insert(data.end(), {static_cast<std::uint8_t>(w / 2), static_cast<std::uint8_t>(y)});
    // At w = 8 the run gives 4 pixels and the literal 3, so the last pixel of the row is never
    // written by the data. The 0 after 11 pads the literal to an even length.
    data.insert(data.end(), {0, 3, 7, 9, 11, 0, 0, 0});  // literal of 3, padded; end of line
  }
  // The end-of-bitmap mark.
  data.insert(data.end(), {0, 1});
  std::vector<std::uint32_t> palette(16);
  for (std::uint32_t i = 0; i < 16; ++i) palette[i] = i * 0x0F0B07u;
  return testkit::BuildBmp({.width = w,
                            .height = h,
                            .bits_per_pixel = 8,
                            .compression = 1,
                            .palette = palette,
                            .pixels = data});
}

// Two thirds of the whole file, headers included, is kept. A 12 × 12 32-bit image has 576 bytes of
// pixels, so at least 384 bytes stay: the headers are whole and the cut falls among the pixels.
Bytes CutShort(Bytes b) {
  b.resize(b.size() * 2 / 3);
  return b;
}

// The name becomes part of the test's name, so it must be unique and hold only letters, digits and
// underscores. The files stand in strip order, and an empty one is written as a 0-byte file.
struct StreamedCase {
  const char* name;
  std::vector<Bytes> files;
};

// GoogleTest finds this by the argument's type and prints the name instead of the bytes of every
// file.
void PrintTo(const StreamedCase& c, std::ostream* os) {
  *os << c.name;
}

// The first file sets the cell's size, so later ones of another size are the ones that get
// sampled. In the last case each long row passes a million bytes: 300000 pixels of 4 bytes, 400000
// of 3, and 2100001 of half a byte.
std::vector<StreamedCase> Cases() {
  return {
      {"alpha32_shrunk_and_enlarged",
       {Alpha32(9, 7), Alpha32(14, 11), Alpha32(9, 7), Alpha32(4, 3)}},
      {"rgb24_odd_widths", {Rgb24(7, 5), Rgb24(11, 8), Rgb24(5, 5), Rgb24(3, 2)}},
      {"rgb24_first_then_alpha32", {Rgb24(6, 6), Alpha32(6, 6), Alpha32(9, 9), Alpha32(3, 3)}},
      {"fields_after_alpha32", {Alpha32(5, 5), Fields32(5, 5), Fields32(8, 3), Rgb24(5, 5)}},
      {"fields_first", {Fields32(5, 4), Alpha32(5, 4), Fields32(5, 4), Alpha32(2, 7)}},
      {"sixteen_bit", {Bits16(6, 5, false), Bits16(6, 5, true), Bits16(9, 2, true), Alpha32(6, 5)}},
      {"palettes", {Indexed(1, 13, 5), Indexed(2, 7, 9), Indexed(4, 5, 5), Indexed(8, 17, 3)}},
      {"rle8_between_alpha32", {Alpha32(8, 6), Rle8(8, 6), Alpha32(8, 6), Rle8(12, 9)}},
      {"top_down", {TopDown32(7, 6), Alpha32(7, 6), TopDown32(10, 3), TopDown32(7, 6)}},
      {"zero_alpha_first", {ZeroAlpha32(6, 4), Alpha32(6, 4), ZeroAlpha32(3, 8), Rgb24(6, 4)}},
      {"cut_short",
       {Alpha32(8, 8), CutShort(Alpha32(12, 12)), CutShort(Rgb24(8, 8)),
        CutShort(ZeroAlpha32(8, 8))}},
      {"empty_later_source", {Alpha32(5, 5), Alpha32(5, 5), {}, Rgb24(5, 5)}},
      {"empty_first_source", {{}, Alpha32(5, 5), Rgb24(5, 5), Alpha32(5, 5)}},
      {"one_source", {Alpha32(3, 3)}},
      // Wider than one chunk of columns: the copy samples them in pieces.
      {"cells_wider_than_a_chunk",
       {Rgb24(40000, 2), Alpha32(3, 3), Rgb24(70001, 1), Alpha32(40000, 2)}},
      // A row longer than the bytes one chunk may span, shrunk into a cell:
      // every column its own piece of the row.
      {"long_rows_shrunk",
       {Alpha32(7, 3), Alpha32(300000, 2), Rgb24(400000, 1), Indexed(4, 2100001, 1)}},
  };
}

class StreamedComposeTest : public ::testing::TestWithParam<StreamedCase> {
 protected:
  // Every file is named .bmp by its position, and the list keeps that order, which is the order of
  // the cells.
  TStringList Write(const std::vector<Bytes>& files) {
    TStringList list;
    for (std::size_t i = 0; i < files.size(); ++i) {
      const std::string path = scratch_ / ("source" + std::to_string(i) + ".bmp");
      testkit::WriteFile(path, files[i]);
      list.Add(path);
    }
    return list;
  }

  // Each test gets its own fixture and so its own folder; the repeated source names do not meet.
  testkit::TScratchDir scratch_;
};

// The plain composer's strip is the expected value. The comparison returns text, empty when the
// strips agree, so a mismatch describes itself in the test's output.
TEST_P(StreamedComposeTest, MakesThePlainStrip) {
  const TStringList sources = Write(GetParam().files);
  TBitmap plain;
  testkit::ComposePlain(sources, plain);
  TBitmap streamed;
  ComposeGlyphStripStreamed(sources, streamed);
  EXPECT_EQ(testkit::StripDifference(plain, streamed), "");
}

INSTANTIATE_TEST_SUITE_P(Sources, StreamedComposeTest, ::testing::ValuesIn(Cases()),
                         [](const auto& info) { return std::string(info.param.name); });

struct FailureCase {
  const char* name;
  Bytes third;  // empty: the file is missing
};

void PrintTo(const FailureCase& c, std::ostream* os) {
  *os << c.name;
}

class StreamedFailureTest : public ::testing::TestWithParam<FailureCase> {
 protected:
  testkit::TScratchDir scratch_;
};

// The caller owns the strip, so what a failed composition left in it can still be examined. Class
// and message are joined, and one string comparison checks both. An exception not derived from
// Exception passes through and fails the test.
std::string FailureOf(void (*compose)(const TStringList&, TBitmap&), const TStringList& sources,
                      TBitmap& strip) {
  try {
    compose(sources, strip);
  } catch (const Exception& e) {
    return std::string(e.ClassName()) + ": " + e.Message();
  }
  return "no exception";
}

// The same failure as the plain form; the strip left sized with the cells
// before the failing source complete and the rest zero, as the header says.
TEST_P(StreamedFailureTest, RaisesThePlainFailureAndLeavesTheLaterCellsZero) {
  // Two good sources come before the failing one and one after it, so the cells on both sides of
  // the failure can be checked.
  const std::vector<Bytes> files = {Alpha32(4, 3), Rgb24(6, 6), GetParam().third, Alpha32(4, 3)};
  TStringList sources;
  for (std::size_t i = 0; i < files.size(); ++i) {
    const std::string path = scratch_ / ("source" + std::to_string(i) + ".bmp");
    // A missing file is still listed below, so the composers get a path with nothing at it.
    if (i != 2 || !files[i].empty()) testkit::WriteFile(path, files[i]);
    sources.Add(path);
  }
  TBitmap plain;
  TBitmap streamed;
  const std::string expected = FailureOf(testkit::ComposePlain, sources, plain);
  // Without this, two compositions that both succeeded would return equal strings and pass.
  EXPECT_NE(expected, "no exception");
  EXPECT_EQ(FailureOf(ComposeGlyphStripStreamed, sources, streamed), expected);

  // Four cells of the first source's 4 × 3. These are assertions because the loops below read rows
  // and columns up to these sizes.
  ASSERT_EQ(streamed.Width(), 16);
  ASSERT_EQ(streamed.Height(), 3);
  EXPECT_EQ(streamed.AlphaFormat(), afDefined);
  for (int y = 0; y < 3; ++y) {
    // The first 8 pixels, 4 bytes each, are the two cells before the failure.
    EXPECT_EQ(std::memcmp(streamed.ScanLine(y), plain.ScanLine(y), 8 * 4), 0) << "row " << y;
    // Columns 8 to 15 are the failing cell and the one after it, whose source is good but must not
    // have been drawn. They are checked against zero, not against the plain strip.
    for (int x = 8; x < 16; ++x) {
      // Starts at 1 so that a zero can only have come from the strip.
      std::uint32_t pixel = 1;
      std::memcpy(&pixel, streamed.ScanLine(y) + x * 4, 4);
      EXPECT_EQ(pixel, 0u) << "pixel (" << x << ", " << y << ")";
    }
  }
}

// "short" ends inside the file header; "not_a_bitmap" has bytes enough for the headers but no BM
// mark; "too_large" declares 65536 × 65536 pixels, which is 2^32 and no longer fits a 32-bit
// count, and carries no pixel data.
INSTANTIATE_TEST_SUITE_P(
    AtThirdSource, StreamedFailureTest,
    ::testing::Values(FailureCase{"missing", {}}, FailureCase{"short", {'B', 'M', 0, 0, 0}},
                      FailureCase{"not_a_bitmap", Bytes(64, 'x')},
                      FailureCase{"too_large", testkit::BuildBmp({.width = 65536,
                                                                  .height = 65536,
                                                                  .bits_per_pixel = 32})}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace glyphstrip
