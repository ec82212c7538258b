/*
 * Checks how TButtonGlyph cuts a strip into cells and prepares an image for each button state, and
 * how CenteredOffset places a cell. A typical test builds a strip in memory, sets the cell count,
 * hands the strip over with AssignGlyph, then asks Prepared for a state and reads single pixels
 * back. Prepared works on demand and keeps its result, so some tests also watch IsPrepared to see
 * what drops the kept images. Pixels are 0xAARRGGBB while TSystemColors holds 0xBBGGRR, so
 * expected system colours have red and blue swapped.
 */
#include "ui/glyph/button_glyph.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "testing/bmp_builder.h"
#include "tests/ui/glyph/glyph_test_support.h"

namespace glyphstrip {
namespace {

using testkit::MakeStrip;
using testkit::SolidCells;

// Indexed by cell, and all different, so one pixel tells which cell was shown. None is white,
// 0x808080 or kKey, so these colours pass through the disabled cell's recolouring unchanged.
constexpr std::uint32_t kCellColours[4] = {0x112233, 0x445566, 0x778899, 0xAABBCC};
constexpr std::uint32_t kKey = 0x00FF00;
// Distinct from every colour the strips use, so each replacement shows.
const TSystemColors kColors{0x0000C0 /*face: red C0*/, 0x00C000 /*highlight*/,
                            0xC00000 /*shadow: blue C0*/};
// The colours of kColors as they appear in pixels: the face 0x0000C0 has its red in the low byte
// and becomes 0xC00000. The pure green highlight reads the same either way.
constexpr std::uint32_t kFaceRgb = 0xC00000;
constexpr std::uint32_t kHighlightRgb = 0x00C000;
constexpr std::uint32_t kShadowRgb = 0x0000C0;

std::uint32_t Rgb(std::uint32_t argb) {
  return argb & 0xFFFFFF;
}

// ---- which cell each state shows -------------------------------------------

struct CellRow {
  TButtonState state;
  int count;
  int cell;
};

const char* StateName(TButtonState state) {
  switch (state) {
    case bsUp:
      return "up";
    case bsDisabled:
      return "disabled";
    case bsDown:
      return "down";
    case bsExclusive:
      return "exclusive";
  }
  return "unknown";
}

// GoogleTest accepts only letters, digits and underscores in these names and wants them unique
// within the suite. Disabled with 2 cells gives disabled_of_2.
std::string CellRowName(const CellRow& row) {
  return std::string(StateName(row.state)) + "_of_" + std::to_string(row.count);
}

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of CellRow.
void PrintTo(const CellRow& row, std::ostream* os) {
  *os << StateName(row.state) << " with " << row.count << " cells shows cell " << row.cell;
}

class StateCellTest : public ::testing::TestWithParam<CellRow> {};

TEST_P(StateCellTest, ShowsTheCellOfItsStateOrItsFallback) {
  const CellRow row = GetParam();
  auto strip = SolidCells(row.count, 5, 4, kCellColours, kKey);
  TButtonGlyph glyph;
  glyph.SetNumGlyphs(row.count);
  glyph.AssignGlyph(*strip);
  const TPreparedCell* cell = glyph.Prepared(row.state, kColors);
  ASSERT_NE(cell, nullptr);
  EXPECT_EQ(cell->width, 5);
  EXPECT_EQ(cell->height, 4);
  EXPECT_EQ(cell->Pixel(2, 1), 0xFF000000 | kCellColours[row.cell]);
}

// Disabled uses cell 1 from 2 cells on, down uses cell 2 from 3 on, and exclusive needs all 4 for
// cell 3; with fewer, down and exclusive fall back to cell 0. Disabled with 1 cell has no row
// because its image is embossed, which EmbossTest checks.
INSTANTIATE_TEST_SUITE_P(StatesByCount, StateCellTest,
                         ::testing::Values(CellRow{bsUp, 1, 0}, CellRow{bsUp, 2, 0},
                                           CellRow{bsUp, 3, 0}, CellRow{bsUp, 4, 0},
                                           CellRow{bsDisabled, 2, 1}, CellRow{bsDisabled, 3, 1},
                                           CellRow{bsDisabled, 4, 1}, CellRow{bsDown, 1, 0},
                                           CellRow{bsDown, 2, 0}, CellRow{bsDown, 3, 2},
                                           CellRow{bsDown, 4, 2}, CellRow{bsExclusive, 1, 0},
                                           CellRow{bsExclusive, 2, 0}, CellRow{bsExclusive, 3, 0},
                                           CellRow{bsExclusive, 4, 3}),
                         [](const auto& info) { return CellRowName(info.param); });

// ---- the cell count -----------------------------------------------------------

struct CountRow {
  std::string name;
  std::vector<int> sets;  // applied in order from the default count of 1
  bool last_changed;
  int count;
};

void PrintTo(const CountRow& row, std::ostream* os) {
  *os << row.name;
}

class NumGlyphsTest : public ::testing::TestWithParam<CountRow> {};

TEST_P(NumGlyphsTest, KeepsTheOneByteRules) {
  TButtonGlyph glyph;
  bool changed = false;
  // Only the result of the last call is kept, so {3, 0} reports on the ignored 0, not on the 3.
  for (const int n : GetParam().sets) changed = glyph.SetNumGlyphs(n);
  EXPECT_EQ(changed, GetParam().last_changed);
  EXPECT_EQ(glyph.NumGlyphs(), GetParam().count);
}

// The count is cut to one byte before it is limited to 4. So 256 becomes 0 and is ignored, 259
// becomes 3 and is taken as it is, and 200 is limited to 4, which is no change when the count is 4
// already.
INSTANTIATE_TEST_SUITE_P(Counts, NumGlyphsTest,
                         ::testing::Values(CountRow{"four", {4}, true, 4},
                                           CountRow{"same_again", {4, 4}, false, 4},
                                           CountRow{"default_is_one", {1}, false, 1},
                                           CountRow{"zero_ignored", {3, 0}, false, 3},
                                           CountRow{"above_four", {9}, true, 4},
                                           CountRow{"above_four_when_four", {4, 200}, false, 4},
                                           CountRow{"wraps_to_zero", {2, 256}, false, 2},
                                           CountRow{"wraps_to_three", {259}, true, 3}),
                         [](const auto& info) { return info.param.name; });

TEST(NumGlyphsTest, OnlyAChangeDropsThePreparedImages) {
  auto strip = SolidCells(4, 3, 3, kCellColours, kKey);
  TButtonGlyph glyph;
  glyph.SetNumGlyphs(4);
  glyph.AssignGlyph(*strip);
  glyph.Prepared(bsDown, kColors);
  // Neither this call nor the next changes the count: 4 is already set and 0 is ignored. The kept
  // image must survive both.
  glyph.SetNumGlyphs(4);
  glyph.SetNumGlyphs(0);
  EXPECT_TRUE(glyph.IsPrepared(bsDown));
  glyph.SetNumGlyphs(2);
  EXPECT_FALSE(glyph.IsPrepared(bsDown));
  // With two cells bsDown now shows the up cell.
  EXPECT_EQ(glyph.Prepared(bsDown, kColors)->Pixel(0, 0), 0xFF000000 | kCellColours[0]);
}

// ---- cell geometry ------------------------------------------------------------

struct SizeRow {
  int width;
  int height;
  int count;
  int cell_width;
};

std::string SizeRowName(const SizeRow& row) {
  return std::to_string(row.width) + "x" + std::to_string(row.height) + "_in_" +
         std::to_string(row.count);
}

void PrintTo(const SizeRow& row, std::ostream* os) {
  *os << row.width << "x" << row.height << " in " << row.count << " cells: " << row.cell_width
      << " wide";
}

class CellSizeTest : public ::testing::TestWithParam<SizeRow> {};

TEST_P(CellSizeTest, CellWidthIsTheGlyphWidthDivTheCount) {
  const SizeRow row = GetParam();
  // Each column's colour names its column, so the cell shows where it was cut.
  auto strip = MakeStrip(row.width, row.height, [](int x, int) { return 0xFF000000u | x; });
  TButtonGlyph glyph;
  glyph.SetNumGlyphs(row.count);
  glyph.AssignGlyph(*strip);
  EXPECT_EQ(glyph.CellWidth(), row.cell_width);
  EXPECT_EQ(glyph.CellHeight(), row.height);
  // These states show cells 0, 2 and 3. Disabled is left out, since its recolouring could replace
  // a column's colour.
  for (const TButtonState state : {bsUp, bsDown, bsExclusive}) {
    const TPreparedCell* cell = glyph.Prepared(state, kColors);
    ASSERT_NE(cell, nullptr);
    ASSERT_EQ(cell->width, row.cell_width);
    ASSERT_EQ(cell->height, row.height);
    // In the 163-wide strip a cell has 40 columns, so exclusive starts at column 120 and ends at
    // 159; columns 160 to 162 belong to no cell.
    const int first = (state == bsUp ? 0 : state == bsDown ? 2 : 3) * row.cell_width;
    // Column 0 cannot be compared: a column has one colour from top to bottom, so the cell's
    // bottom-left pixel makes all of column 0 the key.
    EXPECT_EQ(Rgb(cell->Pixel(1, 0)), static_cast<std::uint32_t>(first + 1));
    EXPECT_EQ(Rgb(cell->Pixel(row.cell_width - 1, 0)),
              static_cast<std::uint32_t>(first + row.cell_width - 1));
  }
}

// 163 and 66 leave columns over on the right; the last cell stops before them.
INSTANTIATE_TEST_SUITE_P(Strips, CellSizeTest,
                         ::testing::Values(SizeRow{160, 32, 4, 40}, SizeRow{64, 32, 4, 16},
                                           SizeRow{163, 32, 4, 40}, SizeRow{66, 7, 4, 16}),
                         [](const auto& info) { return SizeRowName(info.param); });

// Covers three ways to have nothing to show: no glyph assigned, an empty bitmap, and 3 columns
// shared among 4 cells, where 3 / 4 is 0. Prepared answers each with null.
TEST(CellSizeTest, NothingToPrepareWithoutPixels) {
  TButtonGlyph glyph;
  glyph.SetNumGlyphs(4);
  EXPECT_EQ(glyph.Prepared(bsUp, kColors), nullptr);
  TBitmap empty;
  glyph.AssignGlyph(empty);
  EXPECT_EQ(glyph.Prepared(bsDisabled, kColors), nullptr);
  // Narrower than its count: every cell is 0 columns wide.
  auto narrow = MakeStrip(3, 5, [](int, int) { return 0xFF123456u; });
  glyph.AssignGlyph(*narrow);
  EXPECT_EQ(glyph.CellWidth(), 0);
  EXPECT_EQ(glyph.Prepared(bsUp, kColors), nullptr);
}

// ---- the disabled cell's recolouring ------------------------------------------

struct RecolorRow {
  std::string name;
  std::uint32_t transparent;  // the strip's bottom-left colour
  TSystemColors colors;
  std::uint32_t pixel;     // a colour in cell 1
  std::uint32_t expected;  // what it becomes
};

void PrintTo(const RecolorRow& row, std::ostream* os) {
  *os << row.name;
}

class DisabledRecolorTest : public ::testing::TestWithParam<RecolorRow> {};

TEST_P(DisabledRecolorTest, ReplacesExactColoursOfTheUnchangedCell) {
  const RecolorRow row = GetParam();
  // 3 × 2 cells; cell 1's top-left holds the colour under test, its bottom
  // row a colour of its own so that the key does not hide the result.
  auto strip = MakeStrip(6, 2, [&](int x, int y) -> std::uint32_t {
    // The strip's bottom-left pixel sets the transparent colour. Cell 1 starts at column 3, so
    // strip pixel 3, 0 is read back below as pixel 0, 0 of the cell.
    if (x == 0 && y == 1) return 0xFF000000 | row.transparent;
    if (x == 3 && y == 0) return 0xFF000000 | row.pixel;
    return x >= 3 && y == 1 ? 0xFF010203 : 0xFF445566;
  });
  TButtonGlyph glyph;
  glyph.SetNumGlyphs(2);
  glyph.AssignGlyph(*strip);
  const TPreparedCell* cell = glyph.Prepared(bsDisabled, row.colors);
  ASSERT_NE(cell, nullptr);
  // Guards the set-up: if the key were the colour under test, that pixel would be removed and the
  // next line would say nothing about the replacement.
  EXPECT_EQ(cell->key_rgb, 0x010203u);
  EXPECT_EQ(cell->Pixel(0, 0), 0xFF000000 | row.expected);
}

// Each of these sets makes the result of one replacement the source of another. A grey highlight
// could turn into shadow, a white shadow into highlight, and 0x996633 is 0x336699 in a pixel, the
// transparent colour of its row.
const TSystemColors kGrayHighlight{0x0000C0, 0x808080, 0xC00000};
const TSystemColors kWhiteShadow{0x0000C0, 0x00C000, 0xFFFFFF};
const TSystemColors kTransparentHighlight{0x0000C0, 0x996633, 0xC00000};

// The near rows differ from white and grey by one in blue, so they show that only exact matches
// count. In the last three rows a second replacement would give kShadowRgb, kHighlightRgb and
// kFaceRgb instead.
INSTANTIATE_TEST_SUITE_P(
    Replacements, DisabledRecolorTest,
    ::testing::Values(
        RecolorRow{"white_to_highlight", kKey, kColors, 0xFFFFFF, kHighlightRgb},
        RecolorRow{"gray_to_shadow", kKey, kColors, 0x808080, kShadowRgb},
        RecolorRow{"transparent_to_face", 0x336699, kColors, 0x336699, kFaceRgb},
        RecolorRow{"near_white_kept", kKey, kColors, 0xFFFFFE, 0xFFFFFE},
        RecolorRow{"near_gray_kept", kKey, kColors, 0x808081, 0x808081},
        // Equal key colours: the later replacement wins.
        RecolorRow{"white_transparent_becomes_face", 0xFFFFFF, kColors, 0xFFFFFF, kFaceRgb},
        RecolorRow{"gray_transparent_becomes_face", 0x808080, kColors, 0x808080, kFaceRgb},
        // Each match is made on the original colours, never on a result.
        RecolorRow{"highlight_gray_not_shadowed", kKey, kGrayHighlight, 0xFFFFFF, 0x808080},
        RecolorRow{"shadow_white_not_highlighted", kKey, kWhiteShadow, 0x808080, 0xFFFFFF},
        RecolorRow{"highlight_transparent_not_faced", 0x336699, kTransparentHighlight, 0xFFFFFF,
                   0x336699}),
    [](const auto& info) { return info.param.name; });

TEST(DisabledRecolorTest, KeyIsTakenAfterTheReplacements) {
  // Cell 1's bottom-left is the strip's transparent colour: it turns into
  // the face colour, and face-coloured pixels are what is keyed out.
  auto strip = SolidCells(4, 4, 3, kCellColours, kKey);
  TButtonGlyph glyph;
  glyph.SetNumGlyphs(4);
  glyph.AssignGlyph(*strip);
  const TPreparedCell* cell = glyph.Prepared(bsDisabled, kColors);
  ASSERT_NE(cell, nullptr);
  EXPECT_EQ(cell->key_rgb, kFaceRgb);
  EXPECT_TRUE(cell->IsKeyed(3, 2));
  EXPECT_FALSE(cell->IsKeyed(3, 1));
}

// ---- the colour key --------------------------------------------------------------

TEST(ColorKeyTest, RemovesExactlyTheBottomLeftColourWhateverTheAlpha) {
  // Premultiplied transparent black background, an opaque black pixel, a
  // near-black one and a fully transparent coloured one.
  auto strip = MakeStrip(4, 2, [](int x, int y) -> std::uint32_t {
    // The background 0x00000000 makes the key black. Opaque black at 1, 0 has the same colour and
    // goes too, while 0xFF000001 is one step away and stays.
    if (x == 1 && y == 0) return 0xFF000000;
    if (x == 2 && y == 0) return 0xFF000001;
    if (x == 3 && y == 0) return 0x00102030;
    return 0x00000000;
  });
  TButtonGlyph glyph;
  glyph.AssignGlyph(*strip);
  const TPreparedCell* cell = glyph.Prepared(bsUp, kColors);
  ASSERT_NE(cell, nullptr);
  EXPECT_EQ(cell->key_rgb, 0u);
  EXPECT_TRUE(cell->IsKeyed(0, 0));
  EXPECT_TRUE(cell->IsKeyed(1, 0));
  EXPECT_EQ(cell->Pixel(2, 0), 0xFF000001u);
  // The source pixel is 0x00102030: its alpha of 0 is ignored, and a pixel that is not keyed comes
  // out opaque.
  EXPECT_EQ(cell->Pixel(3, 0), 0xFF102030u);
}

TEST(ColorKeyTest, EachCellIsKeyedByItsOwnBottomLeft) {
  // Cell 0's bottom-left is kKey, cell 2's is white; cell 2 also holds kKey.
  auto strip = MakeStrip(12, 2, [](int x, int y) -> std::uint32_t {
    // Cells are 12 / 4 = 3 columns wide, so columns 6 to 8 are cell 2, the one bsDown shows.
    // Column 7 of the upper row is its pixel 1, 0.
    if (y == 1) return 0xFF000000 | (x >= 6 && x < 9 ? 0xFFFFFF : kKey);
    return 0xFF000000 | (x == 7 ? kKey : 0x123456);
  });
  TButtonGlyph glyph;
  glyph.SetNumGlyphs(4);
  glyph.AssignGlyph(*strip);
  const TPreparedCell* down = glyph.Prepared(bsDown, kColors);
  ASSERT_NE(down, nullptr);
  EXPECT_EQ(down->key_rgb, 0xFFFFFFu);
  EXPECT_EQ(down->Pixel(1, 0), 0xFF000000 | kKey);
  EXPECT_TRUE(down->IsKeyed(1, 1));
}

// ---- the embossed single-cell image -------------------------------------------------

TEST(EmbossTest, SingleCellDisabledIsTheShapeInHighlightAndShadow) {
  // 5 × 4, background kKey; the shape: (1,1), (2,2) and (4,0) on the edge.
  const auto shape = [](int x, int y) {
    return (x == 1 && y == 1) || (x == 2 && y == 2) || (x == 4 && y == 0);
  };
  auto strip =
      MakeStrip(5, 4, [&](int x, int y) { return 0xFF000000 | (shape(x, y) ? 0x123456 : kKey); });
  TButtonGlyph glyph;
  glyph.AssignGlyph(*strip);
  // With the default count of 1 there is no disabled cell to show, so the image is made from the
  // shape: highlight one step right and down of each shape pixel, with shadow at the pixel's own
  // place on top.
  const TPreparedCell* cell = glyph.Prepared(bsDisabled, kColors);
  ASSERT_NE(cell, nullptr);
  EXPECT_EQ(cell->key_rgb, kFaceRgb);
  // The highlight of 4, 0 would fall at 5, 1, outside the cell, and is lost. That of 2, 2 lands on
  // 3, 3, the only one left to see.
  const char* expected[] = {
      // s: shadow, h: highlight, .: face (keyed out)
      "....s",  //
      ".s...",  //
      "..s..",  // (2,2) is the highlight of (1,1), overdrawn by its own shadow
      "...h.",  //
  };
  for (int y = 0; y < 4; ++y) {
    for (int x = 0; x < 5; ++x) {
      SCOPED_TRACE("x=" + std::to_string(x) + " y=" + std::to_string(y));
      switch (expected[y][x]) {
        case 's':
          EXPECT_EQ(cell->Pixel(x, y), 0xFF000000 | kShadowRgb);
          break;
        case 'h':
          EXPECT_EQ(cell->Pixel(x, y), 0xFF000000 | kHighlightRgb);
          break;
        default:
          EXPECT_TRUE(cell->IsKeyed(x, y));
      }
    }
  }
}

// ---- preparing lazily, and what drops the prepared images ---------------------------

TEST(PreparationTest, PreparesOnlyWhatIsAskedFor) {
  auto strip = SolidCells(4, 3, 3, kCellColours, kKey);
  TButtonGlyph glyph;
  glyph.SetNumGlyphs(4);
  glyph.AssignGlyph(*strip);
  // Assigning a glyph prepares nothing; the first call of Prepared does, and for that state alone.
  EXPECT_FALSE(glyph.IsPrepared(bsUp));
  glyph.Prepared(bsUp, kColors);
  EXPECT_TRUE(glyph.IsPrepared(bsUp));
  EXPECT_FALSE(glyph.IsPrepared(bsDisabled));
  EXPECT_FALSE(glyph.IsPrepared(bsDown));
}

TEST(PreparationTest, NewGlyphIsShownAndTheSourceStaysItsOwn) {
  auto first = SolidCells(4, 3, 3, kCellColours, kKey);
  TButtonGlyph glyph;
  glyph.SetNumGlyphs(4);
  glyph.AssignGlyph(*first);
  glyph.Prepared(bsUp, kColors);

  const std::uint32_t others[4] = {0x010101, 0x020202, 0x030303, 0x040404};
  auto second = SolidCells(4, 3, 3, others, kKey);
  glyph.AssignGlyph(*second);
  EXPECT_FALSE(glyph.IsPrepared(bsUp));
  EXPECT_EQ(glyph.Prepared(bsUp, kColors)->Pixel(0, 0), 0xFF010101u);

  // Changing the source afterwards leaves the button's copy alone.
  second->ScanLine(0)[0] = 0x99;
  second.reset();
  // Drops the kept image, so that the next Prepared has to cut it again. Without this call the old
  // image would answer, and the test would not notice a glyph that still depends on the destroyed
  // source.
  glyph.Invalidate();
  EXPECT_EQ(glyph.Prepared(bsUp, kColors)->Pixel(0, 0), 0xFF010101u);
}

TEST(PreparationTest, OtherSystemColoursRebuildTheDisabledImage) {
  auto strip = MakeStrip(
      4, 2, [](int x, int y) { return 0xFF000000 | (x == 2 && y == 0 ? 0xFFFFFF : kKey); });
  TButtonGlyph glyph;
  glyph.SetNumGlyphs(2);
  glyph.AssignGlyph(*strip);
  EXPECT_EQ(glyph.Prepared(bsDisabled, kColors)->Pixel(0, 0), 0xFF000000 | kHighlightRgb);
  glyph.Prepared(bsUp, kColors);
  TSystemColors other = kColors;
  other.btn_highlight = 0x0A0B0C;
  // The highlight 0x0A0B0C is 0x0C0B0A in a pixel. White in strip pixel 2, 0, the top-left of cell
  // 1, takes that colour.
  EXPECT_EQ(glyph.Prepared(bsDisabled, other)->Pixel(0, 0), 0xFF0C0B0Au);
  // Other system colours drop the up image as well, though it was prepared just before and shows
  // none of them.
  EXPECT_FALSE(glyph.IsPrepared(bsUp));
}

// ---- glyphs stored in other formats --------------------------------------------------

TEST(StoredFormatTest, CellsOfPaletteAndTwentyFourBitGlyphsKeepTheirColours) {
  const auto colour = [](int x, int y) -> std::uint32_t {
    return y == 1 ? kKey : kCellColours[x / 2];
  };
  testkit::BmpLayout indexed;
  indexed.width = 8;
  indexed.height = 2;
  indexed.bits_per_pixel = 8;
  indexed.colors_used = 5;
  // Entries 0 to 3 are the cell colours and 4 is the key, so x / 2 serves as the index: columns 4
  // and 5 give 2, the colour of cell 2.
  indexed.palette = {kCellColours[0], kCellColours[1], kCellColours[2], kCellColours[3], kKey};
  indexed.pixels = testkit::PackRows(
      8, 2, 8, false, [](int x, int y) -> std::uint32_t { return y == 1 ? 4 : x / 2; });
  // Both files hold the same picture, one as 24-bit colours and one as palette indexes, and must
  // give the same cell.
  for (const testkit::Bytes& file : {testkit::Bmp24(8, 2, colour), testkit::BuildBmp(indexed)}) {
    TBitmap strip;
    strip.LoadFromMemory(file);
    TButtonGlyph glyph;
    glyph.SetNumGlyphs(4);
    glyph.AssignGlyph(strip);
    const TPreparedCell* down = glyph.Prepared(bsDown, kColors);
    ASSERT_NE(down, nullptr);
    EXPECT_EQ(down->Pixel(1, 0), 0xFF000000 | kCellColours[2]);
    EXPECT_EQ(down->key_rgb, kKey);
    EXPECT_TRUE(down->IsKeyed(1, 1));
  }
}

// ---- centring ------------------------------------------------------------------------

struct CenterRow {
  int start, area, cell, expected;
};

// Leave the expected value out of the name: one row expects -1, and GoogleTest does not allow a
// minus sign there.
std::string CenterRowName(const CenterRow& row) {
  return "start_" + std::to_string(row.start) + "_area_" + std::to_string(row.area) + "_cell_" +
         std::to_string(row.cell);
}

void PrintTo(const CenterRow& row, std::ostream* os) {
  *os << "start " << row.start << ", area " << row.area << ", cell " << row.cell << ": "
      << row.expected;
}

class CenteredOffsetTest : public ::testing::TestWithParam<CenterRow> {};

// The rows agree with start + (area - cell + 1) / 2 in integer division. Start 0, area 10, cell 5
// gives 6 / 2 = 3. For a cell larger than its area the negative part is cut towards zero: 3, 10,
// 14 gives 3 + (-3) / 2 = 3 - 1 = 2.
TEST_P(CenteredOffsetTest, RoundsTheOddLeftoverUpAndTruncatesTowardZero) {
  const CenterRow row = GetParam();
  EXPECT_EQ(CenteredOffset(row.start, row.area, row.cell), row.expected);
}

INSTANTIATE_TEST_SUITE_P(Offsets, CenteredOffsetTest,
                         ::testing::Values(CenterRow{0, 10, 4, 3}, CenterRow{0, 10, 5, 3},
                                           CenterRow{4, 46, 40, 7}, CenterRow{4, 46, 41, 7},
                                           CenterRow{0, 10, 10, 0}, CenterRow{0, 10, 13, -1},
                                           CenterRow{3, 10, 14, 2}, CenterRow{3, 10, 15, 1}),
                         [](const auto& info) { return CenterRowName(info.param); });

}  // namespace
}  // namespace glyphstrip
