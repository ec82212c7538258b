// SVG sources in the composition, mixed with BMP and PNG sources: the
// reference strip wherever an SVG's own size (times the density) is its
// cell's, and where it is not, the strip of an SVG drawn at the cell's size,
// never one drawn at its own size and then scaled. Failures at an SVG are
// that source's, as the reference raises them.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <ostream>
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
#include "testing/svg_builder.h"

namespace glyphstrip {
namespace {

using testkit::Bytes;

std::uint32_t Argb(int x, int y) {
  const auto alpha = static_cast<std::uint32_t>((x * 37 + y * 11) % 5 * 255 / 4);
  return alpha << 24 | static_cast<std::uint32_t>(x * 5 % 256) << 16 |
         static_cast<std::uint32_t>(y * 9 % 256) << 8 | static_cast<std::uint32_t>((x ^ y) & 0xFF);
}

Bytes Alpha32(int w, int h) {
  return testkit::Bmp32(w, h, Argb);
}
Bytes Rgb24(int w, int h) {
  return testkit::Bmp24(w, h, [](int x, int y) { return Argb(x, y) & 0xFFFFFFu; });
}
Bytes Png(int w, int h, bool alpha) {
  testkit::PngLayout png;
  png.width = static_cast<std::uint32_t>(w);
  png.height = static_cast<std::uint32_t>(h);
  png.color_type = alpha ? 6 : 2;
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const std::uint32_t v = Argb(x, y);
      png.samples.insert(png.samples.end(), {static_cast<std::uint16_t>((v >> 16) & 0xFF),
                                             static_cast<std::uint16_t>((v >> 8) & 0xFF),
                                             static_cast<std::uint16_t>(v & 0xFF)});
      if (alpha) png.samples.push_back(static_cast<std::uint16_t>(v >> 24));
    }
  }
  return testkit::BuildPng(png);
}

// One picture in a 20 × 16 viewBox, whatever size the document gives it:
// smoothed edges of every alpha, a translucent square, a clear corner.
std::string Picture() {
  return "<circle cx='11' cy='8' r='7' fill='#C04020' fill-opacity='0.8'/>"
         "<path d='M2 14 L18 3' stroke='#2080F0' stroke-width='1.5'/>" +
         testkit::SvgRect(0, 0, 6, 5, 0x30A050, 0.5);
}
Bytes Svg(int w, int h) {
  return testkit::SvgBytes("width='" + std::to_string(w) + "' height='" + std::to_string(h) +
                               "' viewBox='0 0 20 16' preserveAspectRatio='none'",
                           Picture());
}
Bytes SvgOfViewBox() {
  return testkit::SvgBytes("viewBox='0 0 20 16'", Picture());
}

struct TSvgCase {
  const char* name;
  std::vector<Bytes> files;
  int density = 1;
};

void PrintTo(const TSvgCase& c, std::ostream* os) {
  *os << c.name;
}

Bytes ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

class SvgCompositionTest : public ::testing::TestWithParam<TSvgCase> {
 protected:
  // Named .bmp whatever they hold: the content decides.
  TStringList Write(const std::vector<Bytes>& files, const std::string& stem = "source") {
    TStringList list;
    for (std::size_t i = 0; i < files.size(); ++i) {
      const std::string path = scratch_ / (stem + std::to_string(i) + ".bmp");
      testkit::WriteFile(path, files[i]);
      list.Add(path);
    }
    return list;
  }

  testkit::TScratchDir scratch_;
};

TEST_P(SvgCompositionTest, MakesTheReferenceStripAndItsFiles) {
  const TSvgCase& c = GetParam();
  const TStringList sources = Write(c.files);
  TBitmap reference;
  testkit::ComposeReference(sources, reference, c.density);
  TBitmap composed;
  TCompositionReport report;
  TComposition::ComposeInto(sources, composed, report, c.density);
  EXPECT_EQ(testkit::StripDifference(reference, composed), "");

  reference.SaveToFile(scratch_ / "reference.bmp");
  SavePngFile(reference.Image(), reference.AlphaFormat(), scratch_ / "reference.png");
  const TComposition composition(sources, report, c.density);
  SaveBmpFile(composition.Strip(), composition.Unpremultiplies(), scratch_ / "rows.bmp");
  SavePngFile(composition.Strip(), composition.Unpremultiplies(), scratch_ / "rows.png");
  EXPECT_EQ(ReadAll(scratch_ / "rows.bmp"), ReadAll(scratch_ / "reference.bmp"));
  EXPECT_EQ(ReadAll(scratch_ / "rows.png"), ReadAll(scratch_ / "reference.png"));
  EXPECT_EQ(report.failed_source, -1);
}

INSTANTIATE_TEST_SUITE_P(
    Sources, SvgCompositionTest,
    ::testing::Values(
        TSvgCase{"svg_first_then_bmp_png_and_gzip",
                 {Svg(12, 10), Rgb24(12, 10), Png(12, 10, true), testkit::Gzip(Svg(12, 10))}},
        // The strip takes no alpha from a 24-bit first source; the SVG then
        // premultiplies itself and every source after it.
        TSvgCase{"bmp24_first_then_svg", {Rgb24(9, 9), Svg(9, 9), Alpha32(9, 9), Svg(9, 9)}},
        TSvgCase{"png_first_svg_last", {Png(8, 6, false), Png(8, 6, true), Rgb24(8, 6), Svg(8, 6)}},
        TSvgCase{"viewbox_first_others_scaled",
                 {SvgOfViewBox(), Alpha32(31, 7), Png(5, 30, true), Rgb24(20, 16)}},
        TSvgCase{"empty_first_then_svg", {{}, Svg(5, 5), Alpha32(5, 5), Svg(3, 9)}},
        // At density 2 an SVG draws at twice its own size; a later one whose
        // own size is half the cell's is drawn at the cell's too.
        TSvgCase{"density_2", {Svg(6, 5), Rgb24(12, 10), Svg(6, 5), Png(12, 10, true)}, 2},
        TSvgCase{"density_3_of_a_viewbox",
                 {SvgOfViewBox(), Svg(20, 16), Alpha32(60, 48), Alpha32(7, 7)},
                 3}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SvgCompositionTest, ALaterSvgIsDrawnAtTheCellsSizeNeverScaled) {
  // Smaller and larger than the cell: each cell is what an SVG of the cell's
  // own size draws, and not the reference's copy scaled from its own size.
  const TStringList sources = Write({Alpha32(24, 20), Svg(10, 8), Svg(53, 41), Rgb24(24, 20)});
  const TStringList at_cell =
      Write({Alpha32(24, 20), Svg(24, 20), Svg(24, 20), Rgb24(24, 20)}, "cell");
  TBitmap expected;
  testkit::ComposeReference(at_cell, expected);
  TBitmap composed;
  ComposeGlyphStrip(sources, composed);
  EXPECT_EQ(testkit::StripDifference(expected, composed), "");
  TBitmap scaled;
  testkit::ComposeReference(sources, scaled);
  EXPECT_NE(testkit::StripDifference(scaled, composed), "");

  // The report gives each SVG's own size, as a load reports it.
  TCompositionReport report;
  const TComposition composition(sources, report);
  ASSERT_EQ(report.sources.size(), 4u);
  EXPECT_EQ(report.sources[1].kind, TSourceKind::kSvg);
  EXPECT_EQ(report.sources[1].width, 10);
  EXPECT_EQ(report.sources[2].height, 41);
}

TEST_F(SvgCompositionTest, AFailingSvgIsThatSourcesFailure) {
  const struct {
    const char* name;
    Bytes svg;
    const char* failure;
  } cases[] = {
      {"refused by the renderer", testkit::TextBytes("<svg><g></svg>"), "EInvalidGraphic"},
      {"no size", testkit::SvgBytes(""), "EInvalidGraphic"},
      {"past the image rule", testkit::SvgBytes("width='40000' height='40000'"), "EOSError"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const TStringList sources = Write({Rgb24(4, 4), Alpha32(4, 4), c.svg, Rgb24(4, 4)});
    TBitmap strip;
    TCompositionReport report;
    std::string failure;
    try {
      TComposition::ComposeInto(sources, strip, report);
    } catch (const Exception& e) {
      failure = e.ClassName();
    }
    EXPECT_EQ(failure, c.failure);
    EXPECT_EQ(report.failed_source, 2);
    TBitmap reference;
    EXPECT_THROW(testkit::ComposeReference(sources, reference), Exception);
  }
}

}  // namespace
}  // namespace glyphstrip
