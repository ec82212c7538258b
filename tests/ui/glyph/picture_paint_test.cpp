/*
 * Paints pictures onto a coloured surface larger than the control and checks where they land, what
 * is clipped and how the fourth byte counts. Paint builds the surface from the fixture's widget_,
 * whose size is the control's, so a test that needs another size must resize it before calling
 * Paint. The placement tests use pictures whose colours encode their own coordinates, so a wrong
 * offset shows at once; the others use a few chosen pixels with known blended or opaque results.
 */
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QWidget>
#include <cstdlib>
#include <memory>
#include <ostream>
#include <string>

#include "testing/bmp_builder.h"
#include "tests/ui/glyph/glyph_test_support.h"
#include "ui/glyph/glyph_paint.h"

namespace glyphstrip {
namespace {

using testkit::MakeStrip;

constexpr QRgb kBackground = 0xFFC86432;  // R 200, G 100, B 50

// Paints onto a surface larger than the image control, so drawing outside it shows.
class PicturePaintTest : public ::testing::Test {
 protected:
  PicturePaintTest() { widget_.resize(158, 51); }

  // At a density of 2 the surface has two device pixels a logical pixel,
  // and the picture is @2x art drawn one pixel to a device pixel.
  QImage Paint(const TBitmap* picture, bool center = true, int density = 1) {
    // The control is 158 × 51, which leaves 42 columns and 29 rows at density 1 where any drawing
    // breaks the clip.
    QImage surface(200 * density, 80 * density, QImage::Format_ARGB32_Premultiplied);
    surface.setDevicePixelRatio(density);
    surface.fill(kBackground);
    QPainter painter(&surface);
    PaintPicture(painter, widget_, picture, center, density);
    return surface;
  }

  QWidget widget_;
};

// Each pixel names its own position: R = x, G = y.
std::uint32_t Positional(int x, int y) {
  // The alpha is already 0xFF, so the ninth bit of a large x vanishes into it and R repeats after
  // 256 columns: x = 300 gives R 44. A y above 255 would spill into R.
  return 0xFF000000u | x << 16 | y << 8 | 0x5A;
}

// ---- offsets and clipping -------------------------------------------------------------

struct OffsetRow {
  std::string name;
  int width;
  int height;
  bool center;
  QPoint at;  // in the surface's pixels
  int density = 1;
};

void PrintTo(const OffsetRow& row, std::ostream* os) {
  *os << row.name;
}

class PictureOffsetTest : public PicturePaintTest,
                          public ::testing::WithParamInterface<OffsetRow> {};

TEST_P(PictureOffsetTest, DrawsAtNaturalSizeCentredAndClippedToTheControl) {
  const OffsetRow& row = GetParam();
  auto picture = MakeStrip(row.width, row.height, Positional);
  const QImage surface = Paint(picture.get(), row.center, row.density);
  const QRect control(0, 0, 158 * row.density, 51 * row.density);
  for (int y = 0; y < surface.height(); ++y) {
    for (int x = 0; x < surface.width(); ++x) {
      // Maps a surface pixel back to the picture. With at = (-6, -4) the surface's (0, 0) must
      // show picture pixel (6, 4), and the 171-wide picture loses 6 columns on the left and 7 on
      // the right.
      const QPoint source = QPoint(x, y) - row.at;
      const bool shown = control.contains(x, y) && source.x() >= 0 && source.y() >= 0 &&
                         source.x() < row.width && source.y() < row.height;
      const QRgb expected = shown ? Positional(source.x(), source.y()) : kBackground;
      ASSERT_EQ(surface.pixel(x, y), expected) << "x=" << x << " y=" << y;
    }
  }
}

// Half the leftover is cut toward zero: 158 − 155 = 3 gives 1, and 51 − 52 = −1 gives 0, so only
// the bottom row is lost. At density 2 the odd offsets 117 and −7 could not come from centring in
// logical pixels and then doubling.
INSTANTIATE_TEST_SUITE_P(
    Strips, PictureOffsetTest,
    ::testing::Values(OffsetRow{"fits_exactly", 158, 51, true, {0, 0}},
                      OffsetRow{"one_column_cut_each_end", 160, 51, true, {-1, 0}},
                      OffsetRow{"odd_leftover_rounds_left", 155, 51, true, {1, 0}},
                      OffsetRow{"one_row_over_loses_only_the_bottom", 158, 52, true, {0, 0}},
                      OffsetRow{"rows_cut_at_top_and_bottom", 158, 53, true, {0, -1}},
                      OffsetRow{"smaller_in_both", 40, 10, true, {59, 20}},
                      OffsetRow{"larger_in_both", 171, 60, true, {-6, -4}},
                      OffsetRow{"not_centred", 40, 10, false, {0, 0}},
                      OffsetRow{"not_centred_larger", 171, 60, false, {0, 0}},
                      // The same rules in device pixels: the control is 316 × 102 of them.
                      OffsetRow{"fits_exactly_2x", 316, 102, true, {0, 0}, 2},
                      OffsetRow{"odd_leftover_rounds_left_2x", 313, 102, true, {1, 0}, 2},
                      OffsetRow{"one_row_over_loses_only_the_bottom_2x", 316, 103, true, {0, 0}, 2},
                      OffsetRow{"smaller_in_both_2x", 81, 21, true, {117, 40}, 2},
                      OffsetRow{"larger_in_both_2x", 331, 110, true, {-7, -4}, 2},
                      OffsetRow{"not_centred_larger_2x", 331, 110, false, {0, 0}, 2}),
    [](const auto& info) { return info.param.name; });

// A null pointer and a bitmap without an image must behave alike, and both leave the surface as it
// was.
TEST_F(PicturePaintTest, NothingWithoutAPicture) {
  TBitmap empty;
  EXPECT_EQ(Paint(nullptr), Paint(&empty));
  const QImage surface = Paint(nullptr);
  for (int y = 0; y < surface.height(); ++y) {
    for (int x = 0; x < surface.width(); ++x) ASSERT_EQ(surface.pixel(x, y), kBackground);
  }
}

// ---- blended or opaque ---------------------------------------------------------------

// Source over with premultiplied colour: c = s + d × (255 − a) / 255.
int Over(int s, int d, int a) {
  // Adding 127 before the division rounds to nearest. For s = 64, d = 200, a = 128 the sum is
  // 25400 + 127, which gives 100, so c = 164.
  return s + (d * (255 - a) + 127) / 255;
}

// Each colour may be off by one, since blending code may round differently, but the surface is
// opaque and its alpha must stay exactly 255.
void ExpectNear(QRgb actual, int r, int g, int b) {
  EXPECT_LE(std::abs(qRed(actual) - r), 1) << std::hex << actual;
  EXPECT_LE(std::abs(qGreen(actual) - g), 1) << std::hex << actual;
  EXPECT_LE(std::abs(qBlue(actual) - b), 1) << std::hex << actual;
  EXPECT_EQ(qAlpha(actual), 255);
}

// Three pixels: opaque, half transparent (premultiplied), fully transparent.
std::unique_ptr<TBitmap> AlphaPixels(TAlphaFormat alpha) {
  return MakeStrip(
      3, 1,
      [](int x, int) -> std::uint32_t {
        // Premultiplied colours may not exceed their alpha: 0x40 and 0x20 under alpha 0x80 stand
        // for about twice those values at half strength.
        return x == 0 ? 0xFF102030 : x == 1 ? 0x80402000 : 0x00000000;
      },
      alpha);
}

TEST_F(PicturePaintTest, DefinedAlphaIsBlendedOverWhatLiesBeneath) {
  widget_.resize(3, 1);
  auto picture = AlphaPixels(afDefined);
  const QImage surface = Paint(picture.get());
  EXPECT_EQ(surface.pixel(0, 0), 0xFF102030u);
  ExpectNear(surface.pixel(1, 0), Over(0x40, 200, 128), Over(0x20, 100, 128), Over(0, 50, 128));
  EXPECT_EQ(surface.pixel(2, 0), kBackground);
}

TEST_F(PicturePaintTest, DefinedAlphaIsBlendedAtDevicePixelsToo) {
  // The control is 4 × 2 device pixels and the picture 3 × 1, so it covers only part of the top
  // row. If it were scaled up to logical pixels, it would also reach (0, 1), which must stay
  // background.
  widget_.resize(2, 1);
  auto picture = AlphaPixels(afDefined);
  const QImage surface = Paint(picture.get(), false, 2);
  EXPECT_EQ(surface.pixel(0, 0), 0xFF102030u);
  ExpectNear(surface.pixel(1, 0), Over(0x40, 200, 128), Over(0x20, 100, 128), Over(0, 50, 128));
  EXPECT_EQ(surface.pixel(2, 0), kBackground);
  EXPECT_EQ(surface.pixel(0, 1), kBackground);
}

TEST_F(PicturePaintTest, IgnoredAlphaIsDrawnOpaqueWhateverTheFourthByte) {
  widget_.resize(3, 1);
  auto picture = AlphaPixels(afIgnored);
  const QImage surface = Paint(picture.get());
  EXPECT_EQ(surface.pixel(0, 0), 0xFF102030u);
  // The colour bytes appear exactly as stored, neither blended nor divided by the fourth byte, so
  // the all-zero pixel becomes opaque black.
  EXPECT_EQ(surface.pixel(1, 0), 0xFF402000u);
  EXPECT_EQ(surface.pixel(2, 0), 0xFF000000u);
}

TEST_F(PicturePaintTest, StripBornFromTwentyFourBitSourcesShowsItsBackground) {
  // A 24-bit source copied into a cell the way the composer does it: the
  // white-key background is drawn, not keyed out as on the buttons.
  TBitmap source;
  source.LoadFromMemory(
      testkit::Bmp24(4, 3, [](int x, int y) { return x == 1 && y == 1 ? 0x336699u : 0xFFFFFFu; }));
  TBitmap strip;
  strip.SetSize(16, 3);
  for (int cell = 0; cell < 4; ++cell) {
    strip.Canvas().CopyRect(Rect(cell * 4, 0, cell * 4 + 4, 3), source.Canvas(), Rect(0, 0, 4, 3));
  }
  widget_.resize(16, 3);
  const QImage surface = Paint(&strip);
  EXPECT_EQ(surface.pixel(0, 2), 0xFFFFFFFFu);
  // Cell 3 starts at x = 12, so (13, 1) is its copy of the one coloured source pixel at (1, 1).
  EXPECT_EQ(surface.pixel(13, 1), 0xFF336699u);
}

TEST_F(PicturePaintTest, OtherStoredDepthsAreConvertedWhereVisible) {
  // A 24-bit picture wider and higher than the control: only its middle shows.
  TBitmap picture;
  picture.LoadFromMemory(testkit::Bmp24(170, 55, [](int x, int y) -> std::uint32_t {
    return static_cast<std::uint32_t>(x) << 16 | static_cast<std::uint32_t>(y) << 8 | 0x5A;
  }));
  const QImage surface = Paint(&picture);
  // Centring gives (158 − 170) / 2 = −6 and (51 − 55) / 2 = −2, so the control's last pixel (157,
  // 50) shows picture pixel (163, 52).
  const QPoint at(-6, -2);
  for (const QPoint p : {QPoint(0, 0), QPoint(157, 50), QPoint(80, 25)}) {
    EXPECT_EQ(surface.pixel(p), Positional(p.x() - at.x(), p.y() - at.y()))
        << p.x() << "," << p.y();
  }
  // Without the clip the picture would reach column 163 and row 52, so the first column and the
  // first row past the control must still be background.
  EXPECT_EQ(surface.pixel(158, 10), kBackground);
  EXPECT_EQ(surface.pixel(10, 51), kBackground);
}

}  // namespace
}  // namespace glyphstrip
