// The controls on their own: when the check box fires, which state the glyph
// buttons report to their painter, and the copies the previews keep.
#include <gtest/gtest.h>

#include <ostream>

#include <QMouseEvent>
#include <QTest>

#include "ui/vcl/buttons.h"
#include "ui/vcl/extctrls.h"
#include "ui/vcl/stdctrls.h"

namespace glyphstrip {
namespace {

// Gives a test a visible, active window to put controls in. Controls built on the stack of a test
// body are destroyed before parent_, which then no longer lists them as children, so nothing is
// deleted twice.
class ShownParent : public ::testing::Test {
 protected:
  void SetUp() override {
    parent_.resize(200, 200);
    parent_.show();
    parent_.activateWindow();
    // Activation is asynchronous, and a widget gets keyboard focus only in an active window. If
    // the wait fails, the fatal assertion in SetUp keeps the test body from running.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&parent_));
  }
  QWidget parent_;
};

// --- TCheckBox ---------------------------------------------------------------

struct CheckRow {
  const char* name;
  bool initially;
  std::function<void(TCheckBox&)> act;
  // How many times the handler must run during act: 0 when code sets the value the box already
  // has.
  int fired;
  bool after;
};

// GoogleTest finds this overload through the namespace of CheckRow and prints the row's name in
// reports instead of its raw bytes.
void PrintTo(const CheckRow& row, std::ostream* os) {
  *os << row.name;
}

class CheckBoxTest : public ShownParent, public ::testing::WithParamInterface<CheckRow> {};

TEST_P(CheckBoxTest, FiresOnceForEachChangeAfterTheChange) {
  const CheckRow& row = GetParam();
  TCheckBox box(&parent_);
  box.setGeometry(10, 10, 97, 17);
  box.show();
  // The starting value is set before the handler is attached, so that change is not counted.
  // CodeUnchecks starts at true this way and still expects a single call.
  box.SetChecked(row.initially);
  std::vector<bool> seen;
  // The handler asks the box itself for its value. One called before the change would record the
  // old value and fail the comparison with row.after below.
  box.SetOnClick([&](TObject* sender) {
    EXPECT_EQ(sender, &box);
    seen.push_back(box.Checked());
  });
  row.act(box);
  EXPECT_EQ(static_cast<int>(seen.size()), row.fired);
  for (bool value : seen) EXPECT_EQ(value, row.after) << "the handler reads the new value";
  EXPECT_EQ(box.Checked(), row.after);
}

// The lambda at the end turns a row's name into the test's suffix, so names must be unique and
// hold nothing but letters, digits and underscores. The click at (8, 8) lies inside the 97 by 17
// box.
INSTANTIATE_TEST_SUITE_P(
    Sources, CheckBoxTest,
    ::testing::Values(
        CheckRow{"CodeChecks", false, [](TCheckBox& b) { b.SetChecked(true); }, 1, true},
        CheckRow{"CodeUnchecks", true, [](TCheckBox& b) { b.SetChecked(false); }, 1, false},
        CheckRow{"CodeSetsPresentValue", true, [](TCheckBox& b) { b.SetChecked(true); }, 0, true},
        CheckRow{"CodeSetsPresentFalse", false, [](TCheckBox& b) { b.SetChecked(false); }, 0,
                 false},
        CheckRow{"MouseClick", false,
                 [](TCheckBox& b) { QTest::mouseClick(&b, Qt::LeftButton, {}, QPoint(8, 8)); }, 1,
                 true},
        CheckRow{"SpaceKey", true, [](TCheckBox& b) { QTest::keyClick(&b, Qt::Key_Space); }, 1,
                 false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ShownParent, CheckBoxHandlerSeesEachNewValueInTurn) {
  TCheckBox box(&parent_);
  box.setGeometry(10, 10, 97, 17);
  box.show();
  std::vector<bool> seen;
  box.SetOnClick([&](TObject*) { seen.push_back(box.Checked()); });
  QTest::mouseClick(&box, Qt::LeftButton, {}, QPoint(8, 8));
  QTest::mouseClick(&box, Qt::LeftButton, {}, QPoint(8, 8));
  // Starting unchecked, two clicks must give true and then false; a missing or doubled call would
  // change the length of the list.
  EXPECT_EQ(seen, (std::vector<bool>{true, false}));
}

// --- TBitBtn -----------------------------------------------------------------

TEST_F(ShownParent, BitBtnStateFollowsPushAndEnabled) {
  TBitBtn button(&parent_);
  button.setGeometry(8, 46, 60, 50);
  button.show();
  EXPECT_EQ(button.Look().state, bsUp);
  EXPECT_FALSE(button.Look().speed_button);

  // (30, 25) is the middle of the 60 by 50 button. Press and release are sent separately so that
  // the state in between can be read.
  QTest::mousePress(&button, Qt::LeftButton, {}, QPoint(30, 25));
  EXPECT_EQ(button.Look().state, bsDown);
  QTest::mouseRelease(&button, Qt::LeftButton, {}, QPoint(30, 25));
  EXPECT_EQ(button.Look().state, bsUp);

  // Focus has to come before the key events, since the Space press below is expected to act on the
  // focused button.
  button.setFocus();
  EXPECT_TRUE(button.Look().focused_default);
  QTest::keyPress(&button, Qt::Key_Space);
  EXPECT_EQ(button.Look().state, bsDown) << "Space held while focused";
  QTest::keyRelease(&button, Qt::Key_Space);
  EXPECT_EQ(button.Look().state, bsUp);

  button.SetEnabled(false);
  EXPECT_EQ(button.Look().state, bsDisabled);
  // A press on a disabled button must leave it at bsDisabled and not turn it to bsDown.
  QTest::mousePress(&button, Qt::LeftButton, {}, QPoint(30, 25));
  EXPECT_EQ(button.Look().state, bsDisabled);
}

// --- TSpeedButton ------------------------------------------------------------

void Send(QWidget& w, QEvent::Type type, QPointF at, Qt::MouseButton button,
          Qt::MouseButtons held) {
  // Positions are QPointF so that fractions such as 59.5 reach the control, which the whole-pixel
  // helpers of QTest cannot send. Delivery is synchronous: the event may live on the stack, and
  // the new state can be read right after the call.
  QMouseEvent event(type, at, w.mapToGlobal(at), button, held, Qt::NoModifier);
  QCoreApplication::sendEvent(&w, &event);
}
void Press(QWidget& w, QPointF at, Qt::MouseButton b = Qt::LeftButton) {
  Send(w, QEvent::MouseButtonPress, at, b, b);
}
void Move(QWidget& w, QPointF at) {
  // Qt reports a move with no causing button and lists the held ones separately; the left button
  // counts as held here, which makes the move a drag.
  Send(w, QEvent::MouseMove, at, Qt::NoButton, Qt::LeftButton);
}
void Release(QWidget& w, QPointF at, Qt::MouseButton b = Qt::LeftButton) {
  // The released button is named as the cause but is no longer among the held ones, as in a real
  // release event.
  Send(w, QEvent::MouseButtonRelease, at, b, Qt::NoButton);
}

class SpeedButtonTest : public ShownParent {
 protected:
  void SetUp() override {
    ShownParent::SetUp();
    // The button belongs to parent_, which deletes it; button_ is merely a borrowed pointer.
    button_ = new TSpeedButton(&parent_);
    button_->setGeometry(8, 100, 60, 50);
    button_->show();
    // The Qt signal and the OnClick handler are counted apart, so a test can tell whether a click
    // reached both.
    QObject::connect(button_, &TSpeedButton::Click, [this] { ++signals_; });
    button_->SetOnClick([this](TObject*) { ++handled_; });
  }
  TSpeedButton* button_ = nullptr;
  int signals_ = 0;
  int handled_ = 0;
};

TEST_F(SpeedButtonTest, DownWhileHeldInsideWithTheBottomEdgeRowInside) {
  EXPECT_TRUE(button_->Look().speed_button);
  EXPECT_EQ(button_->Look().state, bsUp);
  Press(*button_, {5, 5});
  EXPECT_EQ(button_->Look().state, bsDown);
  struct Row {
    QPointF at;
    TButtonState state;
  };
  // These points are visited in one drag without a release. Across, inside runs from 0 to just
  // under 60; down, it goes one row past the height of 50, so (59, 50.9) is down and (59, 51) is
  // up. Coming back inside pushes the button down again.
  const std::vector<Row> path = {
      {{59.5, 49}, bsDown}, {{60, 10}, bsUp},   {{59, 50}, bsDown}, {{59, 50.9}, bsDown},
      {{59, 51}, bsUp},     {{-0.5, 10}, bsUp}, {{0, 0}, bsDown},   {{10, -1}, bsUp},
  };
  for (const Row& step : path) {
    Move(*button_, step.at);
    EXPECT_EQ(button_->Look().state, step.state) << step.at.x() << "," << step.at.y();
  }
  // Neither counter ever goes down, so a sum of 0 means that dragging in and out fired nothing on
  // either path.
  EXPECT_EQ(signals_ + handled_, 0);
}

TEST_F(SpeedButtonTest, ClicksOnlyOnReleaseInside) {
  Press(*button_, {5, 5});
  // Row 50 lies just below the 50-pixel height, yet a release there still counts as inside and
  // clicks, in line with the drawn state.
  Release(*button_, {59, 50});
  EXPECT_EQ(button_->Look().state, bsUp);
  EXPECT_EQ(signals_, 1);
  EXPECT_EQ(handled_, 1);

  Press(*button_, {5, 5});
  Move(*button_, {100, 5});
  Release(*button_, {100, 5});
  EXPECT_EQ(button_->Look().state, bsUp);
  EXPECT_EQ(signals_, 1) << "released outside";

  Press(*button_, {5, 5});
  Move(*button_, {100, 5});
  Move(*button_, {5, 5});
  Release(*button_, {5, 5});
  EXPECT_EQ(signals_, 2) << "dragged back in";
}

TEST_F(SpeedButtonTest, NeverLatchesAndIgnoresOtherButtons) {
  Press(*button_, {5, 5}, Qt::RightButton);
  EXPECT_EQ(button_->Look().state, bsUp);
  Release(*button_, {5, 5}, Qt::RightButton);
  EXPECT_EQ(signals_, 0);
  // Two rounds are needed to tell a latching button apart: it would stay down after the first
  // click and come up after the second.
  for (int i = 0; i < 2; ++i) {
    Press(*button_, {5, 5});
    Release(*button_, {5, 5});
    EXPECT_EQ(button_->Look().state, bsUp) << "GroupIndex 0 never stays down";
  }
  EXPECT_EQ(button_->GroupIndex(), 0);
}

TEST_F(SpeedButtonTest, DisablingMidPressEndsThePress) {
  Press(*button_, {5, 5});
  button_->SetEnabled(false);
  EXPECT_EQ(button_->Look().state, bsDisabled);
  button_->SetEnabled(true);
  EXPECT_EQ(button_->Look().state, bsUp);
  // The button is enabled again by now, so it is the ended press, not the disabled state, that
  // keeps this release from clicking.
  Release(*button_, {5, 5});
  EXPECT_EQ(signals_, 0);
}

// --- Glyphs and the picture --------------------------------------------------

std::unique_ptr<TBitmap> Strip(int w, int h) {
  auto strip = std::make_unique<TBitmap>();
  strip->SetSize(w, h);
  return strip;
}

TEST_F(ShownParent, NumGlyphsSignalsOnlyRealChanges) {
  TSpeedButton button(&parent_);
  int changes = 0;
  QObject::connect(&button, &TSpeedButton::NumGlyphsChanged, [&] { ++changes; });
  struct Row {
    int set;
    int count;
    int changes;
  };
  // The third column is a running total, not a count per step. Setting 4 twice signals once, 0 and
  // 9 leave the 4 and the total alone, 2 is a real change, and 260 brings the count from 2 back to
  // 4 for the third signal.
  const std::vector<Row> rows = {{1, 1, 0}, {4, 4, 1}, {4, 4, 1},  {0, 4, 1},
                                 {9, 4, 1}, {2, 2, 2}, {260, 4, 3}};
  for (const Row& row : rows) {
    button.SetNumGlyphs(row.set);
    EXPECT_EQ(button.NumGlyphs(), row.count) << "set " << row.set;
    EXPECT_EQ(changes, row.changes) << "set " << row.set;
  }
}

TEST_F(ShownParent, ControlsKeepTheirOwnCopies) {
  TBitBtn bit_btn(&parent_);
  TImage image(&parent_);
  int glyph_signals = 0;
  int picture_signals = 0;
  QObject::connect(&bit_btn, &TBitBtn::GlyphChanged, [&] { ++glyph_signals; });
  QObject::connect(&image, &TImage::PictureChanged, [&] { ++picture_signals; });
  // The count is set before the glyph on purpose. A 64 by 32 strip is two squares wide, so a count
  // worked out from its proportions would turn this 4 into 2.
  bit_btn.SetNumGlyphs(4);
  {
    auto strip = Strip(64, 32);
    bit_btn.Glyph().Assign(*strip);
    image.Picture().Assign(*strip);
    strip->ScanLine(0)[0] = 0x12;  // a change after the hand-over
  }                                // and the strip is freed
  EXPECT_EQ(glyph_signals, 1);
  EXPECT_EQ(picture_signals, 1);
  EXPECT_EQ(bit_btn.NumGlyphs(), 4) << "the count stays whatever the proportions";
  ASSERT_EQ(bit_btn.Glyph().Bitmap().Width(), 64);
  // The width divided by the count: 64 / 4 = 16.
  EXPECT_EQ(bit_btn.ButtonGlyph().CellWidth(), 16);
  // The first byte still has the value from before the hand-over. Finding 0x12 here would mean
  // that the control shares its pixels with the strip.
  EXPECT_EQ(bit_btn.Glyph().Bitmap().ScanLine(0)[0], 0xFF);
  ASSERT_NE(image.Picture().Bitmap(), nullptr);
  EXPECT_EQ(image.Picture().Bitmap()->Width(), 64);
  EXPECT_EQ(image.Picture().Bitmap()->ScanLine(0)[0], 0xFF);
}

}  // namespace
}  // namespace glyphstrip
