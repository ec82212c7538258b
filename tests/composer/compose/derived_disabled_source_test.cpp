// The disabled cell made from a set's up image: the drawing on pixel maps
// small enough to read, and the cell as the one composition makes it beside
// the up image's own cell, for sources of each kind.
#include "composer/compose/derived_disabled_source.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "composer/base/errors.h"
#include "composer/compose/composition.h"
#include "composer/compose/open_source.h"
#include "testing/bmp_builder.h"
#include "testing/png_builder.h"
#include "testing/scratch_dir.h"

namespace glyphstrip {
namespace {

using testkit::Bytes;

// Display pixels (B in the low byte, the fourth byte on top).
constexpr std::uint32_t kWhite = 0xFFFFFFFFu;
constexpr std::uint32_t kGrey = 0xFF808080u;

std::shared_ptr<TImageData> ImageOf(const std::vector<std::string>& rows,
                                    const std::map<char, std::uint32_t>& colours) {
  auto image = TImageData::CreateDevice(static_cast<std::int32_t>(rows[0].size()),
                                        static_cast<std::int32_t>(rows.size()));
  for (std::size_t y = 0; y < rows.size(); ++y) {
    for (std::size_t x = 0; x < rows[y].size(); ++x) {
      const std::uint32_t pixel = colours.at(rows[y][x]);
      std::memcpy(image->Row(static_cast<std::int32_t>(y)) + x * 4, &pixel, 4);
    }
  }
  return image;
}

std::vector<std::uint32_t> PixelsOf(const TImageData& image) {
  std::vector<std::uint32_t> pixels;
  for (std::int32_t y = 0; y < image.height; ++y) {
    for (std::int32_t x = 0; x < image.width; ++x) {
      std::uint32_t pixel = 0;
      std::memcpy(&pixel, image.Row(y) + static_cast<std::size_t>(x) * 4, 4);
      pixels.push_back(pixel);
    }
  }
  return pixels;
}

TEST(DerivedDisabledDrawingTest, ShapeInGreyOverItsWhiteShadowOnTheCornersColour) {
  struct Row {
    const char* name;
    std::vector<std::string> up;
    std::map<char, std::uint32_t> colours;  // of the up image; '.' is its corner's
    std::vector<std::string> cell;          // 'w' white, 'g' grey, '.' the corner's pixel
  };
  const std::vector<Row> rows = {
      {"the shadow falls right and down, under the shape where they meet, and off the edge",
       {"#..#", ".#..", "...#"},
       {{'.', 0xFF336699u}, {'#', 0xFF000000u}},
       {"g..g", ".g..", "..wg"}},
      // Colours are told apart by B, G and R alone, as the buttons tell them:
      // a clear corner's black takes opaque black with it, and the cell's
      // background is the corner's pixel whole, its alpha too.
      {"a clear corner: black of any alpha is background",
       {"k#..", "..kc", ".k.."},
       {{'.', 0x00000000u}, {'k', 0xFF000000u}, {'#', 0x80402010u}, {'c', 0x01010101u}},
       {".g..", "..wg", "...."}},
      {"a lone pixel is its own corner", {"."}, {{'.', 0x7F102030u}}, {"."}},
      {"nothing but shape above the corner",
       {"##", ".#"},
       {{'.', 0xFFFFFF00u}, {'#', 0xFF00FF00u}},
       {"gg", ".g"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    auto image = ImageOf(row.up, row.colours);
    DrawDerivedDisabled(*image);
    const auto expected =
        ImageOf(row.cell, {{'w', kWhite}, {'g', kGrey}, {'.', row.colours.at('.')}});
    EXPECT_EQ(PixelsOf(*image), PixelsOf(*expected));
  }
}

// The strip's cells, each as a display image.
std::vector<std::shared_ptr<TImageData>> Cells(const TComposition& composition, int count) {
  const std::int32_t height = composition.Height();
  const std::int32_t width = composition.Width();
  std::vector<std::uint8_t> rows(static_cast<std::size_t>(width) * 4 * height);
  auto room = composition.Strip().MakeRoom();
  composition.Strip().ReadRows(0, height, rows.data(), static_cast<std::size_t>(width) * 4, false,
                               *room);
  std::vector<std::shared_ptr<TImageData>> cells;
  const std::int32_t cell_width = width / count;
  for (int c = 0; c < count; ++c) {
    auto cell = TImageData::CreateDevice(cell_width, height);
    for (std::int32_t y = 0; y < height; ++y) {
      std::memcpy(cell->Row(y),
                  rows.data() + (static_cast<std::size_t>(y) * width + c * cell_width) * 4,
                  static_cast<std::size_t>(cell_width) * 4);
    }
    cells.push_back(cell);
  }
  return cells;
}

Bytes RgbaPng(std::uint32_t width, std::uint32_t height) {
  testkit::PngLayout png;
  png.width = width;
  png.height = height;
  for (std::uint32_t i = 0; i < width * height; ++i) {
    // The corner (bottom-left) clear, the rest of varied alpha and colour.
    const bool corner = i / width == height - 1 && i % width == 0;
    for (std::uint16_t v :
         {static_cast<std::uint16_t>(i * 40 % 256), static_cast<std::uint16_t>(i * 70 % 256),
          std::uint16_t{200}, static_cast<std::uint16_t>(corner ? 0 : (i * 90) % 256)}) {
      png.samples.push_back(v);
    }
  }
  return testkit::BuildPng(png);
}

TEST(DerivedDisabledSourceTest, TheCompositionDrawsItFromTheUpImagesOwnCell) {
  struct Row {
    const char* name;
    Bytes up;
    Bytes click;  // the third cell, whose alpha rule the made cell must not change
  };
  const auto varied = [](int x, int y) {
    return static_cast<std::uint32_t>((x * 3 + y * 5) % 4 == 0 ? 0x204060 : 0x10 * x + y);
  };
  const Bytes opaque = testkit::Bmp24(3, 2, [](int, int) { return 0x445566u; });
  const Bytes alpha = testkit::Bmp32(
      3, 2, [](int x, int y) { return static_cast<std::uint32_t>(x + y) << 30 | 0x00808080u; });
  // Its fourth bytes are premultiplied in only once an earlier source has
  // made the work bitmap's alpha mode afDefined: the made cell must not.
  const Bytes fields =
      testkit::BuildBmp({.width = 3,
                         .height = 2,
                         .compression = 3,
                         .masks = std::array<std::uint32_t, 3>{0xFF, 0xFF00, 0xFF0000},
                         .pixels = testkit::PackRows(3, 2, 32, false, [](int x, int y) {
                           return static_cast<std::uint32_t>(0x40 * (x + y)) << 24 | 0x00C0C0C0u;
                         })});
  const std::vector<Row> rows = {
      {"24-bit", testkit::Bmp24(5, 4, varied), opaque},
      {"24-bit, a bit-field source after it", testkit::Bmp24(5, 4, varied), fields},
      {"24-bit, a source with alpha after it", testkit::Bmp24(5, 4, varied), alpha},
      {"32-bit with alpha, premultiplied in its cell",
       testkit::Bmp32(4, 3,
                      [&](int x, int y) {
                        return static_cast<std::uint32_t>((x * 60 + y * 90) % 256) << 24 |
                               varied(x, y);
                      }),
       opaque},
      {"a palette image",
       testkit::BuildBmp({.width = 4,
                          .height = 2,
                          .bits_per_pixel = 8,
                          .palette = {0x102030, 0xFFFFFF, 0x808080},
                          .pixels = testkit::PackRows(4, 2, 8, false,
                                                      [](int x, int y) {
                                                        return static_cast<std::uint32_t>((x + y) %
                                                                                          3);
                                                      })}),
       opaque},
      {"PNG with alpha", RgbaPng(4, 4), alpha},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    testkit::TScratchDir dir;
    const std::string up = (dir / "up").string();
    const std::string click = (dir / "click").string();
    testkit::WriteFile(up, row.up);
    testkit::WriteFile(click, row.click);

    // The up image as its own file in the second cell, for the rest.
    TStringList plain;
    for (const std::string& name : {up, up, click, click}) plain.Add(name);
    TCompositionReport plain_report;
    const TComposition reference(plain, plain_report);
    const std::vector<TCellSource> cells = {
        {up, {}},
        {up,
         [&](int density) {
           return std::make_unique<TDerivedDisabledSource>(OpenSource(up, density));
         }},
        {click, {}},
        {click, {}}};
    TCompositionReport report;
    const TComposition made(cells, report);

    ASSERT_EQ(made.Width(), reference.Width());
    ASSERT_EQ(made.Height(), reference.Height());
    EXPECT_EQ(made.AlphaFormat(), reference.AlphaFormat());
    const auto expected = Cells(reference, 4);
    DrawDerivedDisabled(*expected[1]);
    const auto got = Cells(made, 4);
    for (std::size_t c = 0; c < 4; ++c) {
      EXPECT_EQ(PixelsOf(*got[c]), PixelsOf(*expected[c])) << "cell " << c;
    }
    ASSERT_EQ(report.sources.size(), 4u);
    EXPECT_EQ(report.sources[1].name, up);
    EXPECT_EQ(report.sources[1].width, report.cell_width);
    EXPECT_EQ(report.sources[1].height, report.cell_height);
  }
}

TEST(DerivedDisabledSourceTest, AnUpImageThatCannotBeReadFailsTheCellMadeFromIt) {
  testkit::TScratchDir dir;
  const std::string good = (dir / "good.bmp").string();
  testkit::WriteFile(good, testkit::Bmp24(2, 2, [](int, int) { return 0x123456u; }));
  const std::string bad = (dir / "bad.bmp").string();
  testkit::WriteFile(bad, Bytes(60, 'X'));
  const std::vector<TCellSource> cells = {
      {good, {}}, {bad, [&](int density) {
                     return std::make_unique<TDerivedDisabledSource>(OpenSource(bad, density));
                   }}};
  TCompositionReport report;
  EXPECT_THROW(TComposition(cells, report), EInvalidGraphic);
  EXPECT_EQ(report.failed_source, 1);
}

}  // namespace
}  // namespace glyphstrip
