// A set composed with its disabled cell made from its up image: the buttons
// draw that cell, recoloured, exactly as they draw the up image alone as a
// one-cell glyph, embossed. Where the up image's transparent colour is
// itself pure white or pure grey, the recolouring's last rule (transparent →
// face) also takes the white or the grey, and the two differ as shown.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "composer/base/tstringlist.h"
#include "composer/compose/compose_glyph_strip.h"
#include "composer/compose/composition.h"
#include "composer/compose/derived_disabled_source.h"
#include "composer/compose/open_source.h"
#include "testing/bmp_builder.h"
#include "testing/png_builder.h"
#include "testing/scratch_dir.h"
#include "tests/ui/glyph/glyph_test_support.h"
#include "ui/glyph/button_glyph.h"

namespace glyphstrip {
namespace {

using testkit::Bytes;

// Distinct from every colour of the images, so that each replacement shows.
const TSystemColors kOddColors{0x0000C0, 0x00C000, 0xC00000};
const TSystemColors kDefaultColors{};

// The strip of the set {up, made from up, click, down} as the window's
// bitmap would hold it.
std::unique_ptr<TBitmap> DerivedStrip(const std::string& up, const std::string& other) {
  const std::vector<TCellSource> cells = {
      {up, {}},
      {up,
       [&](int density) {
         return std::make_unique<TDerivedDisabledSource>(OpenSource(up, density));
       }},
      {other, {}},
      {other, {}}};
  TCompositionReport report;
  const TComposition composition(cells, report);
  const std::int32_t width = composition.Width();
  std::vector<std::uint32_t> pixels(static_cast<std::size_t>(width) * composition.Height());
  auto room = composition.Strip().MakeRoom();
  composition.Strip().ReadRows(0, composition.Height(),
                               reinterpret_cast<std::uint8_t*>(pixels.data()),
                               static_cast<std::size_t>(width) * 4, false, *room);
  return testkit::MakeStrip(
      width, composition.Height(),
      [&](int x, int y) { return pixels[static_cast<std::size_t>(y) * width + x]; },
      composition.AlphaFormat());
}

TPreparedCell Disabled(const TBitmap& glyph, int count, const TSystemColors& colors) {
  TButtonGlyph button;
  button.SetNumGlyphs(count);
  button.AssignGlyph(glyph);
  const TPreparedCell* cell = button.Prepared(bsDisabled, colors);
  EXPECT_NE(cell, nullptr);
  return cell != nullptr ? *cell : TPreparedCell{};
}

Bytes RgbaPng(std::uint32_t width, std::uint32_t height) {
  testkit::PngLayout png;
  png.width = width;
  png.height = height;
  for (std::uint32_t y = 0; y < height; ++y) {
    for (std::uint32_t x = 0; x < width; ++x) {
      const bool clear = (x + y) % 3 == 0;
      for (const std::uint32_t v : {x * 50, y * 60, 128u, clear ? 0u : 55 + x * 40}) {
        png.samples.push_back(static_cast<std::uint16_t>(v % 256));
      }
    }
  }
  return testkit::BuildPng(png);
}

// Pixel (x, y) of a 6 × 5 picture: a background `back`, a shape of several
// colours (white and grey among them) that reaches the right and bottom
// edges, and holes of the background inside it.
std::uint32_t Picture(int x, int y, std::uint32_t back) {
  static const char* kRows[5] = {"..##..", ".#ww#.", ".#.g##", "..###.", ".....#"};
  switch (kRows[y][x]) {
    case '#':
      return 0x102030u + static_cast<std::uint32_t>(x * 0x10 + y);
    case 'w':
      return 0xFFFFFFu;
    case 'g':
      return 0x808080u;
    default:
      return back;
  }
}

TEST(DerivedDisabledDrawingTest, TheButtonsDrawTheMadeCellAsTheyDrawTheUpImageEmbossed) {
  struct Row {
    const char* name;
    Bytes up;
  };
  const auto picture = [](std::uint32_t back) {
    return testkit::Bmp24(6, 5, [=](int x, int y) { return Picture(x, y, back); });
  };
  const std::vector<Row> rows = {
      {"24-bit on a colour", picture(0x336699)},
      {"24-bit on black", picture(0x000000)},
      {"32-bit with alpha, premultiplied, its corner clear",
       testkit::Bmp32(6, 5,
                      [](int x, int y) {
                        const std::uint32_t rgb = Picture(x, y, 0x000000);
                        return rgb == 0
                                   ? 0u
                                   : (0x40u + 0x30u * static_cast<std::uint32_t>(x)) << 24 | rgb;
                      })},
      {"a palette image", testkit::BuildBmp({.width = 6,
                                             .height = 5,
                                             .bits_per_pixel = 4,
                                             .palette = {0x00FF00, 0xFFFFFF, 0x808080, 0x123456},
                                             .pixels = testkit::PackRows(
                                                 6, 5, 4, false,
                                                 [](int x, int y) {
                                                   return static_cast<std::uint32_t>(
                                                       Picture(x, y, 0) == 0 ? 0 : 1 + (x + y) % 3);
                                                 })})},
      {"PNG with alpha", RgbaPng(5, 4)},
  };
  const Bytes other = testkit::Bmp24(3, 3, [](int, int) { return 0x445566u; });
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    testkit::TScratchDir dir;
    const std::string up = (dir / "up").string();
    const std::string click = (dir / "click").string();
    testkit::WriteFile(up, row.up);
    testkit::WriteFile(click, other);

    const auto strip = DerivedStrip(up, click);
    TStringList alone;
    alone.Add(up);
    TBitmap one_cell;
    ComposeGlyphStrip(alone, one_cell);
    for (const TSystemColors& colors : {kOddColors, kDefaultColors}) {
      const TPreparedCell made = Disabled(*strip, 4, colors);
      const TPreparedCell embossed = Disabled(one_cell, 1, colors);
      EXPECT_EQ(made.width, embossed.width);
      EXPECT_EQ(made.height, embossed.height);
      EXPECT_EQ(made.key_rgb, embossed.key_rgb);
      EXPECT_EQ(made.argb, embossed.argb);
    }
  }
}

TEST(DerivedDisabledDrawingTest, ATransparentColourOfPureWhiteOrGreyTakesThatColourToo) {
  struct Row {
    const char* name;
    std::uint32_t back;
    std::uint32_t lost;  // what the embossed image draws and the made cell shows as face
  };
  const std::vector<Row> rows = {
      {"white: the highlight", 0xFFFFFF, 0xFF00C000u},
      {"grey: the shadow", 0x808080, 0xFF0000C0u},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    testkit::TScratchDir dir;
    const std::string up = (dir / "up").string();
    testkit::WriteFile(up,
                       testkit::Bmp24(6, 5, [&](int x, int y) { return Picture(x, y, row.back); }));
    const auto strip = DerivedStrip(up, up);
    TStringList alone;
    alone.Add(up);
    TBitmap one_cell;
    ComposeGlyphStrip(alone, one_cell);
    TPreparedCell embossed = Disabled(one_cell, 1, kOddColors);
    const TPreparedCell made = Disabled(*strip, 4, kOddColors);
    // The face is keyed out, so it shows as 0 in both.
    for (std::uint32_t& pixel : embossed.argb) {
      if (pixel == row.lost) pixel = 0;
    }
    EXPECT_NE(embossed.argb, Disabled(one_cell, 1, kOddColors).argb);
    EXPECT_EQ(made.argb, embossed.argb);
  }
}

}  // namespace
}  // namespace glyphstrip
