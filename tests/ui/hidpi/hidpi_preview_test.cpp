// The window at a device pixel ratio of 2 (QT_SCALE_FACTOR=2): with a set of @2x art beside the
// sources the previews show the @2x strip one pixel to a device pixel, by every preview rule, and
// the press saves emotion_glyph@2x.bmp too; without one, the 1x strip is shown as before, each of
// its pixels two device pixels wide.
#include <gtest/gtest.h>

#include <QImage>
#include <QStyleOptionButton>
#include <QTest>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "composer/base/string_table.h"
#include "composer/compose/source_names.h"
#include "testing/bmp_builder.h"
#include "testing/svg_builder.h"
#include "tests/ui/window/ui_test_support.h"
#include "ui/Unit1.h"
#include "ui/glyph/button_glyph.h"
#include "ui/live_watch.h"

namespace glyphstrip {
namespace {

namespace fs = std::filesystem;
using testkit::Bytes;

// Set before main makes the application, which reads it once.
const bool kScaled = qputenv("QT_SCALE_FACTOR", "2");

// Cells of the 1x set are 16 × 12, of the @2x set 32 × 24, in colours of
// their own. Each cell's bottom row is its set's key; the @2x disabled cell
// holds a white and a grey pixel for the disabled recolouring.
constexpr std::uint32_t kColours1x[4] = {0x20C020, 0xC02020, 0x2020C0, 0xC0C020};
constexpr std::uint32_t kColours2x[4] = {0x108010, 0x801010, 0x101080, 0x808010};
constexpr std::uint32_t kKey1x = 0x00FFFF;
constexpr std::uint32_t kKey2x = 0xFF00FF;
constexpr QPoint kWhiteAt(5, 4);
constexpr QPoint kGreyAt(6, 4);

std::uint32_t ArtPixel(int state, bool dense, int x, int y) {
  const int height = dense ? 24 : 12;
  if (y == height - 1) return dense ? kKey2x : kKey1x;
  if (dense && state == 1 && QPoint(x, y) == kWhiteAt) return 0xFFFFFF;
  if (dense && state == 1 && QPoint(x, y) == kGreyAt) return 0x808080;
  return dense ? kColours2x[state] : kColours1x[state];
}

void Write1xSet() {
  for (int state = 0; state < 4; ++state) {
    testkit::WriteFile(kSourceFileNames[state], testkit::Bmp24(16, 12, [state](int x, int y) {
                         return ArtPixel(state, false, x, y);
                       }));
  }
}

const char* const k2xNames[4] = {"EMOTION_1_UP@2x.png", "EMOTION_2_DISABLE@2x.png",
                                 "EMOTION_3_CLICK@2x.png", "EMOTION_4_DOWN@2x.png"};

void Write2xSource(int state, std::uint32_t tint = 0) {
  testkit::SaveAsEditorDoes(k2xNames[state], testkit::Png24(32, 24, [state, tint](int x, int y) {
                              const std::uint32_t c = ArtPixel(state, true, x, y);
                              return y == 23 ? c : c ^ tint;
                            }));
}

QRect BoundsOf(const QImage& image, std::uint32_t rgb) {
  QRect bounds;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      if (image.pixel(x, y) == (0xFF000000 | rgb)) bounds |= QRect(x, y, 1, 1);
    }
  }
  return bounds;
}

// The device pixels a widget shows.
QImage Shown(QWidget& widget) {
  return widget.grab().toImage();
}

// Where a cell of `size` device pixels goes on `button`: centred on the
// style's content area taken in device pixels.
QPoint CellAt(QWidget& button, QSize size) {
  QStyleOptionButton option;
  option.initFrom(&button);
  const QRect logical =
      button.style()->subElementRect(QStyle::SE_PushButtonContents, &option, &button);
  const QRect area(logical.topLeft() * 2, logical.size() * 2);
  return {CenteredOffset(area.left(), area.width(), size.width()),
          CenteredOffset(area.top(), area.height(), size.height())};
}

class HiDpiPreviewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(kScaled);
    ASSERT_EQ(form_->devicePixelRatioF(), 2.0);
    Write1xSet();
  }
  void Press() { form_->Button1->click(); }

  testkit::TScratchDirectory directory_;
  testkit::TShownMainForm form_;
  testkit::TBoxCloser closer_;
};

TEST_F(HiDpiPreviewTest, The2xStripIsShownAtDevicePixelsAndSavedBeside) {
  for (int state = 0; state < 4; ++state) Write2xSource(state);
  Press();
  ASSERT_TRUE(closer_.Boxes().empty()) << closer_.Boxes()[0].text.toStdString();

  const std::vector<std::string> names1x(std::begin(kSourceFileNames), std::end(kSourceFileNames));
  const std::vector<std::string> names2x(std::begin(k2xNames), std::end(k2xNames));
  EXPECT_EQ(testkit::ReadFile(kGlyphFileName),
            testkit::FileBytesOf(*testkit::ComposedStrip(names1x, 1)));
  EXPECT_EQ(testkit::ReadFile("emotion_glyph@2x.bmp"),
            testkit::FileBytesOf(*testkit::ComposedStrip(names2x, 2)));

  // Up: cell 0 of the @2x strip, 32 × 23 device pixels once its key row is
  // keyed out, centred in device pixels; nothing of the 1x strip.
  for (QWidget* button :
       {static_cast<QWidget*>(form_->BitBtn1), static_cast<QWidget*>(form_->SpeedButton1)}) {
    SCOPED_TRACE(button->objectName().toStdString());
    const QImage image = Shown(*button);
    EXPECT_EQ(BoundsOf(image, kColours2x[0]), QRect(CellAt(*button, {32, 24}), QSize(32, 23)));
    EXPECT_TRUE(BoundsOf(image, kColours1x[0]).isEmpty());
    EXPECT_TRUE(BoundsOf(image, kKey2x).isEmpty());
  }

  // Disabled: cell 1 of the @2x strip, its white and grey recoloured with
  // the system colours, its key (the @2x strip's bottom-left) keyed out.
  form_->CheckBox1->SetChecked(false);
  const QPalette palette = form_->BitBtn1->palette();
  const QImage disabled = Shown(*form_->BitBtn1);
  const QRect cell = BoundsOf(disabled, kColours2x[1]);
  const QPoint at = CellAt(*form_->BitBtn1, {32, 24});
  EXPECT_EQ(cell.topLeft(), at);
  EXPECT_EQ(disabled.pixel(at + kWhiteAt), palette.color(QPalette::Active, QPalette::Light).rgb());
  EXPECT_EQ(disabled.pixel(at + kGreyAt), palette.color(QPalette::Active, QPalette::Dark).rgb());
  EXPECT_TRUE(BoundsOf(disabled, kKey2x).isEmpty());
  EXPECT_EQ(cell.height(), 23);

  // The image: the whole @2x strip, 128 × 24, at ((316 − 128) / 2, (102 − 24) / 2).
  const QImage picture = Shown(*form_->Image1);
  ASSERT_EQ(picture.size(), QSize(316, 102));
  EXPECT_EQ(BoundsOf(picture, kColours2x[0]), QRect(94, 39, 32, 23));
  EXPECT_EQ(BoundsOf(picture, kColours2x[3]), QRect(94 + 96, 39, 32, 23));
  EXPECT_EQ(BoundsOf(picture, kKey2x), QRect(94, 39 + 23, 128, 1));
}

TEST_F(HiDpiPreviewTest, Without2xArtThe1xStripIsShownAsBefore) {
  Press();
  ASSERT_TRUE(closer_.Boxes().empty());
  EXPECT_FALSE(fs::exists("emotion_glyph@2x.bmp"));
  EXPECT_EQ(form_->BitBtn1->ButtonGlyph2x(), nullptr);
  EXPECT_EQ(form_->Image1->Picture2x(), nullptr);
  // 16 × 11 pixels of the cell, each two device pixels wide and high.
  const QImage image = Shown(*form_->BitBtn1);
  EXPECT_EQ(BoundsOf(image, kColours1x[0]).size(), QSize(32, 22));
  const QImage picture = Shown(*form_->Image1);
  EXPECT_EQ(BoundsOf(picture, kColours1x[0]).size(), QSize(32, 22));
}

TEST_F(HiDpiPreviewTest, APressWhere2xArtIsGoneShowsThe1xStripAgain) {
  for (int state = 0; state < 4; ++state) Write2xSource(state);
  Press();
  const Bytes saved2x = testkit::ReadFile("emotion_glyph@2x.bmp");
  fs::remove(k2xNames[0]);
  Press();
  ASSERT_TRUE(closer_.Boxes().empty());
  EXPECT_EQ(form_->BitBtn1->ButtonGlyph2x(), nullptr);
  EXPECT_EQ(form_->SpeedButton1->ButtonGlyph2x(), nullptr);
  EXPECT_EQ(form_->Image1->Picture2x(), nullptr);
  EXPECT_EQ(BoundsOf(Shown(*form_->BitBtn1), kColours1x[0]).size(), QSize(32, 22));
  // The strip of a set no longer there is left alone.
  EXPECT_EQ(testkit::ReadFile("emotion_glyph@2x.bmp"), saved2x);
}

TEST_F(HiDpiPreviewTest, AnIncomplete2xSetFailsThePressAndChangesNothing) {
  Write2xSource(0);
  Write2xSource(1);
  Write2xSource(3);
  Press();
  ASSERT_EQ(closer_.Boxes().size(), 1u);
  EXPECT_EQ(closer_.Boxes()[0].text.toStdString(),
            FOpenErrorMessage(ExpandFileName("EMOTION_3_CLICK@2x.bmp"), ENOENT));
  EXPECT_TRUE(form_->BitBtn1->Glyph().Bitmap().Empty());
  EXPECT_EQ(form_->Image1->Picture().Bitmap(), nullptr);
  EXPECT_FALSE(fs::exists(kGlyphFileName));
  EXPECT_FALSE(fs::exists("emotion_glyph@2x.bmp"));
}

TEST_F(HiDpiPreviewTest, A2xSvgIsDrawnAtTwiceItsSize) {
  // Sized 16 × 12, drawn at density 2: a cell of 32 × 24, as the PNGs are;
  // its bottom row is left clear, the key.
  testkit::WriteFile(
      "EMOTION_1_UP@2x.svg",
      testkit::SvgBytes("width='16' height='12'", testkit::SvgRect(0, 0, 16, 11, kColours2x[0])));
  for (int state = 1; state < 4; ++state) Write2xSource(state);
  Press();
  ASSERT_TRUE(closer_.Boxes().empty()) << closer_.Boxes()[0].text.toStdString();
  const std::vector<std::string> names2x = {"EMOTION_1_UP@2x.svg", k2xNames[1], k2xNames[2],
                                            k2xNames[3]};
  EXPECT_EQ(testkit::ReadFile("emotion_glyph@2x.bmp"),
            testkit::FileBytesOf(*testkit::ComposedStrip(names2x, 2)));
  ASSERT_NE(form_->Image1->Picture2x(), nullptr);
  EXPECT_EQ(form_->Image1->Picture2x()->Width(), 128);
  EXPECT_EQ(form_->Image1->Picture2x()->Height(), 24);
  EXPECT_EQ(BoundsOf(Shown(*form_->BitBtn1), kColours2x[0]),
            QRect(CellAt(*form_->BitBtn1, {32, 24}), QSize(32, 22)));
}

TEST_F(HiDpiPreviewTest, AWatchedSaveOf2xArtPressesAgain) {
  for (int state = 0; state < 4; ++state) Write2xSource(state);
  StartLiveWatch(*form_.get());
  Press();
  const Bytes before = testkit::ReadFile("emotion_glyph@2x.bmp");
  Write2xSource(0, 0x0F0F0F);
  const std::vector<std::string> names2x(std::begin(k2xNames), std::end(k2xNames));
  ASSERT_TRUE(
      QTest::qWaitFor([&] { return testkit::ReadFile("emotion_glyph@2x.bmp") != before; }, 10000));
  EXPECT_EQ(testkit::ReadFile("emotion_glyph@2x.bmp"),
            testkit::FileBytesOf(*testkit::ComposedStrip(names2x, 2)));
  EXPECT_EQ(BoundsOf(Shown(*form_->BitBtn1), kColours2x[0] ^ 0x0F0F0F).size(), QSize(32, 23));
}

}  // namespace
}  // namespace glyphstrip
