/*
 * Paints glyph buttons off screen and compares the pixels with what the widget's style, its
 * palette and the centring rule predict. The fixture holds one widget that is never shown, and
 * each test calls UseStyle first, because the content area, the system colours and the frame are
 * all read from that widget afterwards. Strips of known solid colours go through a TButtonGlyph
 * into Paint, and BoundsOf finds where a colour landed. A glyph without a bitmap gives the bare
 * frame, the reference for pixels that the cell lets through. Fusion serves as the themed style
 * and Windows as the classic one.
 */
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QStyleFactory>
#include <QStyleOptionButton>
#include <QWidget>
#include <memory>
#include <ostream>
#include <string>

#include "tests/ui/glyph/glyph_test_support.h"
#include "ui/glyph/glyph_paint.h"

namespace glyphstrip {
namespace {

using testkit::MakeStrip;

// Opaque and unlike the palette and cell colours, so surface that the painting leaves untouched
// can be told from what it draws.
constexpr QRgb kSentinel = 0xFF123456;
// Indexed by cell: the rows below expect cell 0 for up, 1 for disabled and 2 for down. BoundsOf
// matches exact values, so none of these may equal the key, the sentinel or a colour the frame
// uses.
constexpr std::uint32_t kCellColours[4] = {0x20C020, 0xC02020, 0x2020C0, 0xC0C020};
constexpr std::uint32_t kKey = 0x00FFFF;

// A button-sized widget with a palette of its own, so the system colours are known.
class ButtonPaintTest : public ::testing::Test {
 protected:
  // QWidget::setStyle does not take ownership, so style_ keeps the style alive while the widget
  // paints with it. The five palette roles get different colours, so reading Midlight for Light,
  // or Shadow for Dark, would change a result.
  void UseStyle(const char* key) {
    style_.reset(QStyleFactory::create(QString::fromLatin1(key)));
    ASSERT_NE(style_, nullptr) << key;
    widget_.setStyle(style_.get());
    QPalette palette = widget_.palette();
    palette.setColor(QPalette::Button, QColor(0xD0, 0xD4, 0xD8));
    palette.setColor(QPalette::Light, QColor(0xFA, 0xFB, 0xFC));
    palette.setColor(QPalette::Midlight, QColor(0xE0, 0xE1, 0xE2));
    palette.setColor(QPalette::Dark, QColor(0x70, 0x71, 0x72));
    palette.setColor(QPalette::Shadow, QColor(0x30, 0x31, 0x32));
    widget_.setPalette(palette);
    widget_.resize(60, 50);
  }

  // At a density of 2 the surface has two device pixels a logical pixel,
  // and the glyph is @2x art drawn one pixel to a device pixel.
  QImage Paint(TButtonGlyph& glyph, const TButtonLook& look, int density = 1) {
    // The image is sized in device pixels and given its ratio before the painter opens, so logical
    // coordinates scale by the density: the 60 × 50 widget at density 2 fills 120 × 100 pixels.
    QImage image(widget_.size() * density, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(density);
    image.fill(kSentinel);
    QPainter painter(&image);
    PaintGlyphButton(painter, widget_, glyph, look, density);
    return image;
  }

  // A glyph with no bitmap assigned adds nothing over the frame, so this is the reference image
  // for the same look and density.
  QImage PaintFrameOnly(const TButtonLook& look, int density = 1) {
    TButtonGlyph none;
    return Paint(none, look, density);
  }

  // In the surface's pixels.
  QRect ContentArea(int density = 1) {
    // The style answers in logical pixels, so corner and size are both scaled: an area of 54 × 44
    // at (3, 3) would become 108 × 88 at (6, 6) at density 2.
    QStyleOptionButton option;
    option.initFrom(&widget_);
    const QRect area =
        widget_.style()->subElementRect(QStyle::SE_PushButtonContents, &option, &widget_);
    return QRect(area.topLeft() * density, area.size() * density);
  }

  QRect WidgetRect(int density = 1) { return QRect(QPoint(0, 0), widget_.size() * density); }

  QWidget widget_;
  std::unique_ptr<QStyle> style_;
};

// Four cells of solid colours whose fourth bytes are stray (alpha plays no
// part on the buttons); only each cell's bottom-left pixel is the key.
std::unique_ptr<TBitmap> Cells(int cell_width, int height) {
  // A cell must be at least 2 × 2 here, so that giving up its bottom-left corner to the key does
  // not shrink the bounds of its own colour.
  return MakeStrip(4 * cell_width, height, [=](int x, int y) -> std::uint32_t {
    if (x % cell_width == 0 && y == height - 1) return 0x40000000 | kKey;
    return 0x40000000 | kCellColours[x / cell_width];
  });
}

// Grows a rectangle around the pixels of exactly this colour; it stays null if there are none. One
// stray pixel elsewhere widens it, so a match with the expected rectangle also rules out drawing
// in the wrong place.
QRect BoundsOf(const QImage& image, QRgb colour) {
  QRect bounds;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      if (image.pixel(x, y) == colour) bounds |= QRect(x, y, 1, 1);
    }
  }
  return bounds;
}

TEST_F(ButtonPaintTest, SystemColoursComeFromThePalette) {
  UseStyle("Fusion");
  const TSystemColors colors = SystemColorsOf(widget_);
  // System colours hold red in the lowest byte, so the Button colour D0, D4, D8 reads back as
  // 0xD8D4D0. Light supplies the highlight and Dark the shadow.
  EXPECT_EQ(colors.btn_face, 0xD8D4D0);
  EXPECT_EQ(colors.btn_highlight, 0xFCFBFA);
  EXPECT_EQ(colors.btn_shadow, 0x727170);
}

// ---- where the cell goes ------------------------------------------------------------

struct PlaceRow {
  std::string name;
  const char* style;
  TButtonLook look;
  int cell_width;
  int cell_height;
  int cell;         // whose colour shows
  QPoint shift;     // beyond the centring formula
  bool inset_area;  // the classic focused TBitBtn: client rectangle less 1 px
  int density = 1;  // 2: the cell's size, the shift and the inset are device pixels
};

// GoogleTest finds PrintTo by argument-dependent lookup and prints the row's name instead of its
// raw bytes when a case fails.
void PrintTo(const PlaceRow& row, std::ostream* os) {
  *os << row.name;
}

class PlacementTest : public ButtonPaintTest, public ::testing::WithParamInterface<PlaceRow> {};

TEST_P(PlacementTest, CellIsCentredOnTheContentArea) {
  const PlaceRow& row = GetParam();
  UseStyle(row.style);
  auto strip = Cells(row.cell_width, row.cell_height);
  TButtonGlyph glyph;
  glyph.SetNumGlyphs(4);
  glyph.AssignGlyph(*strip);
  const QImage image = Paint(glyph, row.look, row.density);

  // The inset is one device pixel a side. At density 1 it leaves 58 × 48 from (1, 1), so a 21 × 17
  // cell has leftovers of 37 and 31, halved to 18 and 15, and lands at (19, 16).
  const QRect area =
      row.inset_area ? WidgetRect(row.density).adjusted(1, 1, -1, -1) : ContentArea(row.density);
  const QPoint at(CenteredOffset(area.left(), area.width(), row.cell_width),
                  CenteredOffset(area.top(), area.height(), row.cell_height));
  // The shift is added after centring, so it takes no part in the rounding. The clip is needed
  // because a large or shifted cell can reach past the surface, where BoundsOf has no pixels to
  // find.
  const QRect expected = QRect(at + row.shift, QSize(row.cell_width, row.cell_height))
                             .intersected(WidgetRect(row.density));
  EXPECT_EQ(BoundsOf(image, 0xFF000000 | kCellColours[row.cell]), expected);
}

// The fields are, in order: speed button or not, state, mouse over, focus.
constexpr TButtonLook kBitUp{false, bsUp, false, false};
constexpr TButtonLook kBitDown{false, bsDown, false, false};
constexpr TButtonLook kBitDisabled{false, bsDisabled, false, false};
constexpr TButtonLook kBitFocused{false, bsUp, false, true};
constexpr TButtonLook kBitFocusedDown{false, bsDown, true, true};
constexpr TButtonLook kSpeedUp{true, bsUp, true, false};
constexpr TButtonLook kSpeedDown{true, bsDown, false, false};

// 21 × 17 leaves odd leftovers in both areas; 59 × 49 is larger than both
// (a leftover of −1 or −3 truncates toward zero).
INSTANTIATE_TEST_SUITE_P(
    Looks, PlacementTest,
    ::testing::Values(
        PlaceRow{"themed_up", "Fusion", kBitUp, 21, 17, 0, {0, 0}, false},
        PlaceRow{"themed_down_no_shift", "Fusion", kBitDown, 21, 17, 2, {0, 0}, false},
        PlaceRow{"themed_disabled", "Fusion", kBitDisabled, 21, 17, 1, {0, 0}, false},
        PlaceRow{"themed_focused", "Fusion", kBitFocused, 21, 17, 0, {0, 0}, false},
        PlaceRow{"themed_speed_down", "Fusion", kSpeedDown, 21, 17, 2, {0, 0}, false},
        PlaceRow{"themed_larger_than_area", "Fusion", kBitUp, 59, 49, 0, {0, 0}, false},
        PlaceRow{"classic_up", "Windows", kBitUp, 21, 17, 0, {0, 0}, false},
        PlaceRow{"classic_down_shifts", "Windows", kBitDown, 21, 17, 2, {1, 1}, false},
        PlaceRow{"classic_disabled", "Windows", kBitDisabled, 21, 17, 1, {0, 0}, false},
        PlaceRow{"classic_focused_inset", "Windows", kBitFocused, 21, 17, 0, {0, 0}, true},
        PlaceRow{"classic_focused_down", "Windows", kBitFocusedDown, 20, 16, 2, {1, 1}, true},
        PlaceRow{"classic_speed_up", "Windows", kSpeedUp, 21, 17, 0, {0, 0}, false},
        PlaceRow{"classic_speed_down_shifts", "Windows", kSpeedDown, 21, 17, 2, {1, 1}, false},
        PlaceRow{"classic_larger_than_area", "Windows", kBitUp, 59, 49, 0, {0, 0}, false},
        // @2x art at device pixels: 43 × 35 leaves odd leftovers in the
        // areas taken in device pixels, and 119 × 99 is larger than both.
        PlaceRow{"themed_up_2x", "Fusion", kBitUp, 43, 35, 0, {0, 0}, false, 2},
        PlaceRow{"themed_down_no_shift_2x", "Fusion", kBitDown, 43, 35, 2, {0, 0}, false, 2},
        PlaceRow{"themed_larger_than_area_2x", "Fusion", kBitUp, 119, 99, 0, {0, 0}, false, 2},
        PlaceRow{"classic_down_shifts_one_device_pixel_2x",
                 "Windows",
                 kBitDown,
                 43,
                 35,
                 2,
                 {1, 1},
                 false,
                 2},
        PlaceRow{"classic_disabled_2x", "Windows", kBitDisabled, 43, 35, 1, {0, 0}, false, 2},
        PlaceRow{"classic_focused_inset_one_device_pixel_2x",
                 "Windows",
                 kBitFocused,
                 43,
                 35,
                 0,
                 {0, 0},
                 true,
                 2},
        PlaceRow{
            "classic_speed_down_shifts_2x", "Windows", kSpeedDown, 43, 35, 2, {1, 1}, false, 2}),
    [](const auto& info) { return info.param.name; });

// ---- keyed-out pixels ---------------------------------------------------------------

// A cell as large as the button, key-coloured but for a block in the middle,
// so its keyed pixels lie over the frame's edges.
std::unique_ptr<TBitmap> RingCell(int density) {
  // At density 1 the block is 20 × 10 and starts at (20, 20) of the 60 × 50 cell. The test below
  // subtracts that corner to find the cell, so the two must change together.
  const int d = density;
  return MakeStrip(60 * d, 50 * d, [d](int x, int y) -> std::uint32_t {
    const bool block = x >= 20 * d && x < 40 * d && y >= 20 * d && y < 30 * d;
    return 0xFF000000 | (block ? kCellColours[0] : kKey);
  });
}

struct KeyRow {
  std::string name;
  const char* style;
  TButtonLook look;
  // True where keyed pixels must show the button face colour, false where they must show the frame
  // painted beneath them.
  bool filled_with_face;
  int density = 1;
};

void PrintTo(const KeyRow& row, std::ostream* os) {
  *os << row.name;
}

class KeyedPixelTest : public ButtonPaintTest, public ::testing::WithParamInterface<KeyRow> {};

TEST_P(KeyedPixelTest, KeyedPixelsShowTheFrameOrTheFace) {
  const KeyRow& row = GetParam();
  UseStyle(row.style);
  const int d = row.density;
  auto strip = RingCell(d);
  TButtonGlyph glyph;
  // The glyph count is left at its default, and the whole bitmap serves as one cell for the down
  // looks as well.
  glyph.AssignGlyph(*strip);
  const QImage frame = PaintFrameOnly(row.look, d);
  const QImage image = Paint(glyph, row.look, d);
  const QRgb face = widget_.palette().color(QPalette::Button).rgb();

  // The cell's place is worked back from the visible block instead of the centring rule, so this
  // test does not depend on the shift of each look. The size check comes first because a clipped
  // block would give a wrong corner.
  const QRect block = BoundsOf(image, 0xFF000000 | kCellColours[0]);
  ASSERT_EQ(block.size(), QSize(20 * d, 10 * d));
  const QRect cell =
      QRect(block.topLeft() - QPoint(20 * d, 20 * d), QSize(60 * d, 50 * d)) & WidgetRect(d);
  int frame_pixels_unlike_face = 0;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      if (block.contains(x, y)) continue;
      SCOPED_TRACE("x=" + std::to_string(x) + " y=" + std::to_string(y));
      // Beyond the cell not even the face fill may appear, so the frame must come through
      // unchanged. A shifted cell leaves such a margin.
      if (!cell.contains(x, y)) {
        ASSERT_EQ(image.pixel(x, y), frame.pixel(x, y));
        continue;
      }
      if (frame.pixel(x, y) != face) ++frame_pixels_unlike_face;
      ASSERT_EQ(image.pixel(x, y), row.filled_with_face ? face : frame.pixel(x, y));
    }
  }
  // Under the keyed pixels the frame must differ from the face somewhere, or
  // the test could not tell a fill from a see-through.
  EXPECT_GT(frame_pixels_unlike_face, 0);
}

// Among these looks only the classic TBitBtn rows expect the fill; themed buttons and speed
// buttons of either style let the frame through.
INSTANTIATE_TEST_SUITE_P(
    Looks, KeyedPixelTest,
    ::testing::Values(KeyRow{"themed_bitbtn", "Fusion", kBitUp, false},
                      KeyRow{"themed_speed", "Fusion", kSpeedDown, false},
                      KeyRow{"classic_speed", "Windows", kSpeedUp, false},
                      KeyRow{"classic_speed_down", "Windows", kSpeedDown, false},
                      KeyRow{"classic_bitbtn", "Windows", kBitUp, true},
                      KeyRow{"classic_bitbtn_down", "Windows", kBitDown, true},
                      KeyRow{"themed_bitbtn_2x", "Fusion", kBitUp, false, 2},
                      KeyRow{"classic_speed_2x", "Windows", kSpeedUp, false, 2},
                      KeyRow{"classic_bitbtn_down_2x", "Windows", kBitDown, true, 2}),
    [](const auto& info) { return info.param.name; });

// ---- the frame --------------------------------------------------------------------

using S = QStyle;

struct FrameRow {
  std::string name;
  TButtonLook look;
  // The flags this look must set among the five that the test clears first; the others come from
  // the widget.
  QStyle::State state;
  bool defaulted;
};

void PrintTo(const FrameRow& row, std::ostream* os) {
  *os << row.name;
}

class FrameTest : public ButtonPaintTest, public ::testing::WithParamInterface<FrameRow> {};

TEST_P(FrameTest, FrameIsTheStyleBevelOfTheLook) {
  const FrameRow& row = GetParam();
  UseStyle("Fusion");
  QStyleOptionButton option;
  option.initFrom(&widget_);
  // initFrom reports the real condition of the widget, which does not follow the look. These five
  // flags are cleared so that row.state alone decides them, while the rectangle and palette stay
  // as the widget gives them.
  option.state &= ~(S::State_Enabled | S::State_HasFocus | S::State_MouseOver | S::State_Sunken |
                    S::State_Raised);
  option.state |= row.state;
  if (row.defaulted) option.features |= QStyleOptionButton::DefaultButton;
  QImage expected(widget_.size(), QImage::Format_ARGB32_Premultiplied);
  expected.fill(kSentinel);
  {
    // The inner block ends the painter, and with it its hold on the image, before the comparison.
    QPainter painter(&expected);
    widget_.style()->drawControl(QStyle::CE_PushButtonBevel, &option, &painter, &widget_);
  }
  EXPECT_EQ(PaintFrameOnly(row.look), expected);
}

// A disabled button loses Enabled but keeps Raised. Focus brings both HasFocus and the default
// feature to a bit button and neither to a speed button, which the last row checks with its focus
// field set.
INSTANTIATE_TEST_SUITE_P(
    Looks, FrameTest,
    ::testing::Values(FrameRow{"up", kBitUp, S::State_Enabled | S::State_Raised, false},
                      FrameRow{"down", kBitDown, S::State_Enabled | S::State_Sunken, false},
                      FrameRow{"disabled", kBitDisabled, S::State_Raised, false},
                      FrameRow{"hot",
                               {false, bsUp, true, false},
                               S::State_Enabled | S::State_Raised | S::State_MouseOver,
                               false},
                      FrameRow{"focused_default", kBitFocused,
                               S::State_Enabled | S::State_Raised | S::State_HasFocus, true},
                      FrameRow{"speed_never_defaulted",
                               {true, bsUp, false, true},
                               S::State_Enabled | S::State_Raised,
                               false}),
    [](const auto& info) { return info.param.name; });

// ---- the disabled image on the button -------------------------------------------------

TEST_F(ButtonPaintTest, DisabledCellIsRecolouredWithThePaletteColours) {
  UseStyle("Fusion");
  // Cell 1 holds white and clGray; cell 0's bottom-left (the transparent
  // colour) is kKey, which fills cell 1's bottom row.
  auto strip = MakeStrip(8, 3, [](int x, int y) -> std::uint32_t {
    // The strip is four cells of 2 × 3, so x / 2 picks the cell, and x = 2 and x = 3 are the two
    // columns of cell 1.
    if (y == 2) return 0xFF000000 | kKey;
    if (x == 2) return 0xFFFFFFFF;
    if (x == 3) return 0xFF808080;
    return 0xFF000000 | kCellColours[x / 2];
  });
  TButtonGlyph glyph;
  glyph.SetNumGlyphs(4);
  glyph.AssignGlyph(*strip);
  const QImage image = Paint(glyph, kBitDisabled);
  const QRect area = ContentArea();
  // Where the cell's top-left pixel lands; (1, 0) from it is the grey column and (0, 2) the key
  // row.
  const QPoint at(CenteredOffset(area.left(), area.width(), 2),
                  CenteredOffset(area.top(), area.height(), 3));
  EXPECT_EQ(image.pixel(at), 0xFFFAFBFC);                 // highlight
  EXPECT_EQ(image.pixel(at + QPoint(1, 0)), 0xFF707172);  // shadow
  // The key became the face colour and is keyed out: the frame shows.
  EXPECT_EQ(image.pixel(at + QPoint(0, 2)), PaintFrameOnly(kBitDisabled).pixel(at + QPoint(0, 2)));
}

}  // namespace
}  // namespace glyphstrip
