// The composition against the steps it stands for (testing/reference_compose),
// on sources of every kind the readers take: the same strip pixel for pixel,
// the same files byte for byte whether written from its rows or from the
// strip in memory, and the same failure at the same source.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "composer/base/errors.h"
#include "composer/bmp/bmp_writer.h"
#include "composer/compose/compose_glyph_strip.h"
#include "composer/compose/composition.h"
#include "composer/png/png_writer.h"
#include "testing/bmp_builder.h"
#include "testing/png_builder.h"
#include "testing/reference_compose.h"
#include "testing/scratch_dir.h"
#include "testing/strip_compare.h"

namespace glyphstrip {
namespace {

using testkit::Bytes;

// Every sampled pixel tells where it came from.
constexpr auto Argb = &testkit::TellingArgb;

Bytes Alpha32(int w, int h) {
  return testkit::Bmp32(w, h, Argb);
}
Bytes TopDown32(int w, int h) {
  return testkit::Bmp32(w, h, Argb, true);
}
Bytes ZeroAlpha32(int w, int h) {
  return testkit::Bmp32(w, h, [](int x, int y) { return Argb(x, y) & 0xFFFFFFu; });
}
Bytes Rgb24(int w, int h) {
  return testkit::Bmp24(w, h, [](int x, int y) { return Argb(x, y) & 0xFFFFFFu; });
}

// 32-bit bit fields, red in the low byte and the fourth byte free.
Bytes Fields32(int w, int h) {
  return testkit::BuildBmp({.width = w,
                            .height = h,
                            .compression = 3,
                            .masks = std::array<std::uint32_t, 3>{0xFF, 0xFF00, 0xFF0000},
                            .pixels = testkit::PackRows(w, h, 32, false, Argb)});
}

Bytes Bits16(int w, int h, bool five_six_five) {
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
  for (std::uint32_t i = 0; i < indices && i < 200; ++i) palette.push_back(i * 0x010305u);
  return testkit::BuildBmp({.width = w,
                            .height = h,
                            .bits_per_pixel = bpp,
                            .colors_used = static_cast<std::uint32_t>(palette.size()),
                            .palette = palette,
                            .pixels = testkit::PackRows(w, h, bpp, false, [indices](int x, int y) {
                              return static_cast<std::uint32_t>(x + 3 * y) % indices;
                            })});
}

// RLE8: a run of each row's index, then a literal pair, rows ended early.
Bytes Rle8(int w, int h) {
  Bytes data;
  for (int y = 0; y < h; ++y) {
    data.insert(data.end(), {static_cast<std::uint8_t>(w / 2), static_cast<std::uint8_t>(y)});
    data.insert(data.end(), {0, 3, 7, 9, 11, 0, 0, 0});  // literal of 3, padded; end of line
  }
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

Bytes CutShort(Bytes b) {
  b.resize(b.size() * 2 / 3);
  return b;
}

// A PNG of the same pixels as Argb, with alpha or without; interlaced on
// request.
Bytes Png(int w, int h, bool alpha, bool interlaced = false) {
  testkit::PngLayout png = testkit::PngOfArgb(w, h, alpha, Argb);
  png.interlace = interlaced ? 1 : 0;
  return testkit::BuildPng(png);
}

struct TCompositionCase {
  const char* name;
  std::vector<Bytes> files;
};

void PrintTo(const TCompositionCase& c, std::ostream* os) {
  *os << c.name;
}

std::vector<TCompositionCase> Cases() {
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
      // PNG sources are decoded; one larger than its cell keeps only the
      // pixels the copy takes, along the axis where it is larger.
      {"png_shrunk_and_enlarged",
       {Png(9, 7, true), Png(23, 19, true), Png(4, 3, false), Png(30, 2, true)}},
      {"png_after_bmp", {Rgb24(6, 5), Png(13, 11, true), Alpha32(6, 5), Png(17, 5, false)}},
      {"png_interlaced_shrunk",
       {Png(5, 6, false), Png(21, 13, true, true), Png(5, 6, true, true), Png(3, 30, true, true)}},
      {"rle8_shrunk", {Rgb24(5, 4), Rle8(40, 30), Rle8(5, 4), Alpha32(5, 4)}},
      // Wider than one chunk of columns: the copy samples them in pieces.
      {"cells_wider_than_a_chunk",
       {Rgb24(40000, 2), Alpha32(3, 3), Rgb24(70001, 1), Alpha32(40000, 2)}},
      // A row longer than the bytes one chunk may span, shrunk into a cell:
      // every column its own piece of the row.
      {"long_rows_shrunk",
       {Alpha32(7, 3), Alpha32(300000, 2), Rgb24(400000, 1), Indexed(4, 2100001, 1)}},
      // Cells wider than the columns a copy plans ahead: worked out as it goes.
      {"cells_wider_than_the_plan",
       {Alpha32(70000, 3), Rgb24(9, 9), Png(80000, 2, true), Alpha32(3, 3)}},
  };
}

Bytes ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

class CompositionTest : public ::testing::TestWithParam<TCompositionCase> {
 protected:
  TStringList Write(const std::vector<Bytes>& files) {
    TStringList list;
    for (std::size_t i = 0; i < files.size(); ++i) {
      const std::string path = scratch_ / ("source" + std::to_string(i) + ".bmp");
      testkit::WriteFile(path, files[i]);
      list.Add(path);
    }
    return list;
  }

  testkit::TScratchDir scratch_;
};

TEST_P(CompositionTest, MakesTheReferenceStripAndItsFiles) {
  const TStringList sources = Write(GetParam().files);
  TBitmap reference;
  testkit::ComposeReference(sources, reference);
  TBitmap composed;
  ComposeGlyphStrip(sources, composed);
  EXPECT_EQ(testkit::StripDifference(reference, composed), "");

  // The files written from the composition's rows, band by band, are those
  // the bitmap holding the whole strip writes.
  reference.SaveToFile(scratch_ / "reference.bmp");
  SavePngFile(reference.Image(), reference.AlphaFormat(), scratch_ / "reference.png");
  TCompositionReport report;
  const TComposition composition(sources, report);
  SaveBmpFile(composition.Strip(), composition.Unpremultiplies(), scratch_ / "rows.bmp");
  SavePngFile(composition.Strip(), composition.Unpremultiplies(), scratch_ / "rows.png");
  std::ostringstream stream;
  WriteBmp(composition.Strip(), composition.Unpremultiplies(), stream);
  const Bytes expected = ReadAll(scratch_ / "reference.bmp");
  EXPECT_EQ(ReadAll(scratch_ / "rows.bmp"), expected);
  const std::string streamed = stream.str();
  EXPECT_EQ(Bytes(streamed.begin(), streamed.end()), expected);
  EXPECT_EQ(ReadAll(scratch_ / "rows.png"), ReadAll(scratch_ / "reference.png"));
  EXPECT_EQ(report.failed_source, -1);
  EXPECT_EQ(report.sources.size(), static_cast<std::size_t>(sources.Count()));
}

INSTANTIATE_TEST_SUITE_P(Sources, CompositionTest, ::testing::ValuesIn(Cases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(CompositionIntoABitmap, AStripOfItsSizeKeepsWhatNoSourceCopies) {
  // The steps size the strip only when its size differs, so a cell whose
  // source copies nothing keeps the strip's own pixels.
  testkit::TScratchDir scratch;
  TStringList sources;
  for (int i = 0; i < 3; ++i) {
    const std::string path = scratch / ("source" + std::to_string(i) + ".bmp");
    testkit::WriteFile(path, i == 1 ? Bytes{} : Alpha32(4, 3));
    sources.Add(path);
  }
  TBitmap reference;
  TBitmap composed;
  for (TBitmap* strip : {&reference, &composed}) {
    strip->SetSize(12, 3);
    for (int y = 0; y < 3; ++y) std::memset(strip->ScanLine(y), 0x5A, 12 * 4);
  }
  testkit::ComposeReference(sources, reference);
  ComposeGlyphStrip(sources, composed);
  EXPECT_EQ(testkit::StripDifference(reference, composed), "");
}

struct FailureCase {
  const char* name;
  Bytes third;  // empty: the file is missing
};

void PrintTo(const FailureCase& c, std::ostream* os) {
  *os << c.name;
}

class CompositionFailureTest : public ::testing::TestWithParam<FailureCase> {
 protected:
  testkit::TScratchDir scratch_;
};

template <typename Compose>
std::string FailureOf(Compose compose) {
  try {
    compose();
  } catch (const Exception& e) {
    return std::string(e.ClassName()) + ": " + e.Message();
  }
  return "no exception";
}

// The same failure as the steps raise, put on the source that failed; a
// bitmap is left sized, with the cells before that source as the steps
// leave them (the later ones are not filled: the strip is thrown away).
TEST_P(CompositionFailureTest, RaisesTheReferenceFailureAtThatSource) {
  const std::vector<Bytes> files = {Alpha32(4, 3), Rgb24(6, 6), GetParam().third, Alpha32(4, 3)};
  TStringList sources;
  for (std::size_t i = 0; i < files.size(); ++i) {
    const std::string path = scratch_ / ("source" + std::to_string(i) + ".bmp");
    if (i != 2 || !files[i].empty()) testkit::WriteFile(path, files[i]);
    sources.Add(path);
  }
  TBitmap reference;
  const std::string expected = FailureOf([&] { testkit::ComposeReference(sources, reference); });
  EXPECT_NE(expected, "no exception");
  TBitmap composed;
  EXPECT_EQ(FailureOf([&] { ComposeGlyphStrip(sources, composed); }), expected);
  ASSERT_EQ(composed.Width(), reference.Width());
  ASSERT_EQ(composed.Height(), reference.Height());
  EXPECT_EQ(composed.AlphaFormat(), reference.AlphaFormat());
  for (int y = 0; y < composed.Height(); ++y) {
    EXPECT_EQ(std::memcmp(composed.ScanLine(y), reference.ScanLine(y), 8 * 4), 0) << "row " << y;
  }
  TCompositionReport report;
  EXPECT_EQ(FailureOf([&] { TComposition composition(sources, report); }), expected);
  EXPECT_EQ(report.failed_source, 2);
}

INSTANTIATE_TEST_SUITE_P(
    AtThirdSource, CompositionFailureTest,
    ::testing::Values(FailureCase{"missing", {}}, FailureCase{"short", {'B', 'M', 0, 0, 0}},
                      FailureCase{"not_a_bitmap", Bytes(64, 'x')},
                      FailureCase{"too_large", testkit::BuildBmp({.width = 65536,
                                                                  .height = 65536,
                                                                  .bits_per_pixel = 32})},
                      FailureCase{"png_cut_short", CutShort(Png(6, 6, true))}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CompositionFailure, AStripBeyondTheImageRuleIsNoSourcesFault) {
  // Each source is an image that may be made; four of them side by side are
  // not.
  testkit::TScratchDir scratch;
  TStringList sources;
  const Bytes wide = testkit::BuildBmp(
      {.width = 1 << 28, .height = 1, .bits_per_pixel = 1, .palette = {0, 0xFFFFFF}});
  for (int i = 0; i < 4; ++i) {
    const std::string path = scratch / ("source" + std::to_string(i) + ".bmp");
    testkit::WriteFile(path, wide);
    sources.Add(path);
  }
  TBitmap reference;
  const std::string expected = FailureOf([&] { testkit::ComposeReference(sources, reference); });
  EXPECT_EQ(expected.rfind("EOSError", 0), 0u) << expected;
  TCompositionReport report;
  EXPECT_EQ(FailureOf([&] { TComposition composition(sources, report); }), expected);
  EXPECT_EQ(report.failed_source, -1);
}

}  // namespace
}  // namespace glyphstrip
