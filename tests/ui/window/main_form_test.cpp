// The main form as its description builds it, and what the user can do with
// it before any strip exists.
#include <gtest/gtest.h>

#include <QFontInfo>
#include <QGuiApplication>
#include <QScreen>
#include <QTest>

#include "ui/Unit1.h"
#include "ui/vcl/application.h"

namespace glyphstrip {
namespace {

// Gives a test its own main form, built through NewForm and destroyed after, so a state one test
// leaves behind cannot reach the next.
class MainFormTest : public ::testing::Test {
 protected:
  void SetUp() override { form_ = NewForm(Form1); }
  // Form1 would keep the address of the destroyed form, so it is cleared by hand once the form is
  // gone.
  void TearDown() override {
    form_.reset();
    Form1 = nullptr;
  }
  // Focus and key tests need an active window, and activation comes later through the event loop,
  // hence the wait. A failed ASSERT leaves this helper; the calling test then goes on with the
  // failure recorded.
  void ShowActive() {
    form_->show();
    form_->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form_.get()));
  }
  std::unique_ptr<TForm1, TFormDeleter> form_;
};

TEST_F(MainFormTest, FormPropertiesFromTheDescription) {
  EXPECT_EQ(Form1, form_.get());
  EXPECT_EQ(form_->windowTitle(), QString("Form1"));
  EXPECT_EQ(form_->size(), QSize(264, 157));
  EXPECT_EQ(form_->Position(), poMainFormCenter);
  EXPECT_EQ(form_->pos(), QPoint(544, 297)) << "stored position until the first showing";

  const Qt::WindowFlags flags = form_->windowFlags();
  EXPECT_TRUE(flags & Qt::WindowCloseButtonHint);
  EXPECT_TRUE(flags & Qt::WindowTitleHint);
  EXPECT_FALSE(flags & Qt::WindowMinimizeButtonHint);
  EXPECT_FALSE(flags & Qt::WindowMaximizeButtonHint);
  EXPECT_EQ(form_->minimumSize(), QSize(0, 0)) << "sizeable";
  EXPECT_EQ(form_->backgroundRole(), QPalette::Button);
  EXPECT_TRUE(form_->autoFillBackground());
  EXPECT_FALSE(form_->HorzScrollBarVisible());
  EXPECT_FALSE(form_->VertScrollBarVisible());

  // font() gives the family that was asked for, QFontInfo the one actually matched, so the next
  // lines need IPAPGothic installed on the test machine.
  EXPECT_EQ(form_->font().pixelSize(), 12);
  EXPECT_EQ(form_->font().family(), QString("ＭＳ Ｐゴシック"));
  EXPECT_EQ(QFontInfo(form_->font()).family(), QString("IPAPGothic"));
  EXPECT_EQ(QFontInfo(form_->Button1->font()).family(), QString("IPAPGothic"));
}

TEST_F(MainFormTest, ControlsInCreationOrderWithTheirBounds) {
  struct Row {
    QWidget* widget;
    const char* name;
    QRect bounds;
  };
  const std::vector<Row> rows = {
      {form_->Image1, "Image1", QRect(97, 48, 158, 51)},
      {form_->SpeedButton1, "SpeedButton1", QRect(8, 100, 60, 50)},
      {form_->BitBtn1, "BitBtn1", QRect(8, 46, 60, 50)},
      {form_->Button1, "Button1", QRect(7, 5, 75, 25)},
      {form_->CheckBox1, "CheckBox1", QRect(90, 10, 97, 17)},
  };
  const QObjectList children = form_->children();
  // children() keeps the order in which children were added; objects that are not widgets are left
  // out so that they don't shift the index.
  QList<QWidget*> widgets;
  for (QObject* child : children) {
    if (auto* w = qobject_cast<QWidget*>(child)) widgets.push_back(w);
  }
  // Has to be an ASSERT: the loop below indexes widgets by the rows' index and would run past a
  // shorter list.
  ASSERT_EQ(widgets.size(), static_cast<qsizetype>(rows.size()));
  for (std::size_t i = 0; i < rows.size(); ++i) {
    SCOPED_TRACE(rows[i].name);
    EXPECT_EQ(widgets[static_cast<qsizetype>(i)], rows[i].widget) << "creation order";
    EXPECT_EQ(rows[i].widget->objectName(), QString(rows[i].name));
    EXPECT_EQ(rows[i].widget->geometry(), rows[i].bounds);
  }
  EXPECT_EQ(form_->Button1->Caption(), "Glyph 作成");
  EXPECT_EQ(form_->CheckBox1->Caption(), "Enabled");
  EXPECT_EQ(form_->BitBtn1->Caption(), "");
  EXPECT_EQ(form_->SpeedButton1->Caption(), "");
  EXPECT_EQ(form_->BitBtn1->Layout(), blGlyphTop);
  EXPECT_EQ(form_->SpeedButton1->Layout(), blGlyphLeft);
  EXPECT_TRUE(form_->BitBtn1->DoubleBuffered());
  EXPECT_FALSE(form_->BitBtn1->ParentDoubleBuffered());
  EXPECT_EQ(form_->SpeedButton1->focusPolicy(), Qt::NoFocus);
  EXPECT_EQ(form_->Image1->focusPolicy(), Qt::NoFocus);
}

TEST_F(MainFormTest, StateAfterFormCreate) {
  EXPECT_TRUE(form_->CheckBox1->Checked());
  EXPECT_TRUE(form_->BitBtn1->Enabled());
  EXPECT_TRUE(form_->SpeedButton1->Enabled());
  EXPECT_TRUE(form_->Image1->Center());
  // Two kinds of empty: the image has no bitmap at all, while the buttons hold a bitmap that
  // reports itself empty.
  EXPECT_EQ(form_->Image1->Picture().Bitmap(), nullptr);
  EXPECT_TRUE(form_->BitBtn1->Glyph().Bitmap().Empty());
  EXPECT_TRUE(form_->SpeedButton1->Glyph().Bitmap().Empty());
  EXPECT_EQ(form_->BitBtn1->NumGlyphs(), 2);
  EXPECT_EQ(form_->SpeedButton1->NumGlyphs(), 1);
}

// The round is BitBtn1, Button1, CheckBox1 and back to BitBtn1. SpeedButton1 is skipped because
// its focus policy is NoFocus.
TEST_F(MainFormTest, FocusStartsOnBitBtn1AndTabFollowsTheStoredOrder) {
  ShowActive();
  EXPECT_EQ(QApplication::focusWidget(), form_->BitBtn1);
  const std::vector<QWidget*> expected = {form_->Button1, form_->CheckBox1, form_->BitBtn1};
  for (QWidget* next : expected) {
    // The key goes to the widget that has the focus at that moment, so each step starts where the
    // last one ended.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), next) << next->objectName().toStdString();
  }
}

TEST_F(MainFormTest, UncheckingEnabledDisablesBothButtonsAndCheckingEnablesThem) {
  ShowActive();
  // Unchecks with the keyboard here and checks again with the mouse below, so both input paths
  // reach the same handler.
  QTest::keyClick(form_->CheckBox1, Qt::Key_Space);
  EXPECT_FALSE(form_->CheckBox1->Checked());
  EXPECT_FALSE(form_->BitBtn1->Enabled());
  EXPECT_FALSE(form_->SpeedButton1->Enabled());
  EXPECT_EQ(form_->BitBtn1->Look().state, bsDisabled);
  EXPECT_EQ(form_->SpeedButton1->Look().state, bsDisabled);
  QTest::mouseClick(form_->CheckBox1, Qt::LeftButton, {}, QPoint(8, 8));
  EXPECT_TRUE(form_->CheckBox1->Checked());
  EXPECT_TRUE(form_->BitBtn1->Enabled());
  EXPECT_TRUE(form_->SpeedButton1->Enabled());
  EXPECT_EQ(form_->BitBtn1->Look().state, bsUp);
}

TEST_F(MainFormTest, FirstShowingCentresTheWindowOnThePrimaryScreen) {
  const QRect screen = QGuiApplication::primaryScreen()->geometry();
  ShowActive();
  const QRect frame = form_->frameGeometry();
  // The frame, title bar and borders included, is what gets centred, so the sum uses
  // frameGeometry() and not size().
  EXPECT_EQ(frame.left(), screen.left() + (screen.width() - frame.width()) / 2);
  EXPECT_EQ(frame.top(), screen.top() + (screen.height() - frame.height()) / 2);
  // Placed once: a later move stays.
  form_->move(10, 20);
  // Hiding and showing again would centre the form a second time if the placement were not limited
  // to the first showing.
  form_->hide();
  form_->show();
  EXPECT_EQ(form_->pos(), QPoint(10, 20));
}

TEST(FirstShowPositionTest, HalvesTheLeftoverAndStaysOnTheDesktop) {
  TForm form;
  form.SetPosition(poMainFormCenter);
  const QScreen* screen = QGuiApplication::primaryScreen();
  // The expected points below hold for an 800 x 800 screen at the origin, so a different screen
  // stops the test here.
  ASSERT_EQ(screen->geometry(), QRect(0, 0, 800, 800)) << "the offscreen platform's screen";
  ASSERT_EQ(screen->virtualGeometry().topLeft(), QPoint(0, 0));
  struct Row {
    QSize outer;
    QPoint expected;
  };
  // First row: (800 - 264) / 2 = 268 and (800 - 157) / 2 = 321.5, cut to 321. In the fourth, (800
  // - 1001) / 2 is negative and becomes 0.
  const std::vector<Row> rows = {
      {{264, 157}, {268, 321}},
      {{265, 158}, {267, 321}},  // an odd leftover rounds down
      {{800, 800}, {0, 0}},
      {{1001, 100}, {0, 350}},  // wider than the screen: raised to the desktop's edge
      {{100, 1001}, {350, 0}},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(form.FirstShowPosition(row.outer), row.expected)
        << row.outer.width() << "x" << row.outer.height();
  }
  // With poDesigned nothing is computed: the position the form already has comes back, whatever
  // the outer size.
  form.SetPosition(poDesigned);
  form.move(544, 297);
  EXPECT_EQ(form.FirstShowPosition({264, 157}), QPoint(544, 297));
}

}  // namespace
}  // namespace glyphstrip
