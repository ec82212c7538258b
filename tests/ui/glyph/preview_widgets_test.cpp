// The preview controls as the form uses them: each button shows the cell of
// the state it is in, and the image shows the whole strip.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QTest>
#include <memory>

#include "tests/ui/glyph/glyph_test_support.h"
#include "ui/vcl/buttons.h"
#include "ui/vcl/extctrls.h"

namespace glyphstrip {
namespace {

constexpr std::uint32_t kCellColours[4] = {0x20C020, 0xC02020, 0x2020C0, 0xC0C020};
constexpr std::uint32_t kKey = 0x00FFFF;

std::unique_ptr<TBitmap> Strip() {
  return testkit::SolidCells(4, 16, 12, kCellColours, kKey);
}

// The cells whose colours the widget shows, one bit a cell.
unsigned ShownCells(QWidget& widget) {
  const QImage image = widget.grab().toImage();
  unsigned shown = 0;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      for (int cell = 0; cell < 4; ++cell) {
        if (image.pixel(x, y) == (0xFF000000 | kCellColours[cell])) shown |= 1u << cell;
      }
    }
  }
  return shown;
}

constexpr unsigned kCell0 = 1, kCell1 = 2, kCell2 = 4;

void SendMouse(QWidget& widget, QEvent::Type type, QPoint at, Qt::MouseButtons held) {
  QMouseEvent event(type, QPointF(at), widget.mapToGlobal(QPointF(at)), Qt::LeftButton, held,
                    Qt::NoModifier);
  QApplication::sendEvent(&widget, &event);
}

TEST(PreviewWidgetsTest, SpeedButtonFollowsAPressDraggedOutAndBack) {
  TSpeedButton button(nullptr);
  button.resize(60, 50);
  EXPECT_EQ(ShownCells(button), 0u);
  button.SetNumGlyphs(4);
  auto strip = Strip();
  button.Glyph().Assign(*strip);
  strip.reset();
  EXPECT_EQ(ShownCells(button), kCell0);

  SendMouse(button, QEvent::MouseButtonPress, {30, 25}, Qt::LeftButton);
  EXPECT_EQ(ShownCells(button), kCell2);
  SendMouse(button, QEvent::MouseMove, {60, 25}, Qt::LeftButton);
  EXPECT_EQ(ShownCells(button), kCell0);
  // The bottom edge row still counts as inside.
  SendMouse(button, QEvent::MouseMove, {30, 50}, Qt::LeftButton);
  EXPECT_EQ(ShownCells(button), kCell2);
  SendMouse(button, QEvent::MouseButtonRelease, {30, 50}, Qt::NoButton);
  EXPECT_EQ(ShownCells(button), kCell0);
}

TEST(PreviewWidgetsTest, BitBtnShowsThePressedCellOnlyWithThreeCellsOrMore) {
  TBitBtn button(nullptr);
  button.resize(60, 50);
  button.SetNumGlyphs(2);
  auto strip = Strip();
  button.Glyph().Assign(*strip);
  button.setDown(true);
  // Two cells of 32 columns: the up cell spans the strip's first two colours.
  EXPECT_EQ(ShownCells(button), kCell0 | kCell1);
  button.SetNumGlyphs(4);
  EXPECT_EQ(ShownCells(button), kCell2);
  button.setDown(false);
  EXPECT_EQ(ShownCells(button), kCell0);
}

TEST(PreviewWidgetsTest, DisabledButtonsShowCellOneInThePaletteColours) {
  // Cell 1 is white but for its bottom row, which has the strip's key colour.
  auto strip = testkit::MakeStrip(64, 12, [](int x, int y) -> std::uint32_t {
    if (y == 11) return 0xFF000000 | kKey;
    return x >= 16 && x < 32 ? 0xFFFFFFFF : 0xFF000000 | kCellColours[x / 16];
  });
  TBitBtn bit_btn(nullptr);
  TSpeedButton speed(nullptr);
  for (QWidget* widget : {static_cast<QWidget*>(&bit_btn), static_cast<QWidget*>(&speed)}) {
    widget->resize(60, 50);
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Light, QColor(0x12, 0x34, 0x56));
    widget->setPalette(palette);
    widget->setEnabled(false);
  }
  for (TGlyphButton* button :
       {static_cast<TGlyphButton*>(&bit_btn), static_cast<TGlyphButton*>(&speed)}) {
    button->SetNumGlyphs(4);
    button->Glyph().Assign(*strip);
  }
  const auto shows = [](QWidget& widget, QRgb colour) {
    const QImage image = widget.grab().toImage();
    for (int y = 0; y < image.height(); ++y) {
      for (int x = 0; x < image.width(); ++x) {
        if (image.pixel(x, y) == colour) return true;
      }
    }
    return false;
  };
  EXPECT_TRUE(shows(bit_btn, 0xFF123456));
  EXPECT_TRUE(shows(speed, 0xFF123456));

  // Other system colours: the disabled image is made again with them.
  QPalette palette = speed.palette();
  palette.setColor(QPalette::Light, QColor(0x65, 0x43, 0x21));
  speed.setPalette(palette);
  EXPECT_TRUE(shows(speed, 0xFF654321));
  EXPECT_FALSE(shows(speed, 0xFF123456));
}

TEST(PreviewWidgetsTest, ImageShowsItsOwnCopyOfTheWholeStripCentred) {
  TImage image(nullptr);
  image.resize(158, 51);
  image.SetCenter(true);
  auto strip = testkit::MakeStrip(160, 53, [](int x, int y) {
    return 0xFF000000u | static_cast<std::uint32_t>(x) << 16 | static_cast<std::uint32_t>(y) << 8;
  });
  image.Picture().Assign(*strip);
  strip.reset();
  const QImage shown = image.grab().toImage();
  // Offsets (158 − 160) div 2 = −1 and (51 − 53) div 2 = −1.
  EXPECT_EQ(shown.pixel(0, 0), 0xFF010100u);
  EXPECT_EQ(shown.pixel(157, 50), 0xFF9E3300u);
}

}  // namespace
}  // namespace glyphstrip
