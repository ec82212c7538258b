// What assistive technology learns about the window: every control has a
// name and the role of what it is.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QTest>

#include "tests/ui/window/ui_test_support.h"
#include "ui/Unit1.h"

namespace glyphstrip {
namespace {

// Checks the window as a screen reader meets it, through the interfaces that QAccessible returns
// for the form and its controls rather than through the widgets' own getters. The form is a
// fixture member, so each test starts with a new one, and an interface may be used only while that
// form lives.
class AccessibilityTest : public ::testing::Test {
 protected:
  testkit::TShownMainForm form_;
};

TEST_F(AccessibilityTest, EveryControlHasANameAndItsRole) {
  struct Row {
    QWidget* widget;
    QAccessible::Role role;
    QString name;  // empty: any name but an empty one
  };
  const std::vector<Row> rows = {
      {form_.get(), QAccessible::Window, "Form1"},
      {form_->Button1, QAccessible::Button, "Glyph 作成"},
      {form_->CheckBox1, QAccessible::CheckBox, "Enabled"},
      {form_->BitBtn1, QAccessible::Button, {}},
      {form_->SpeedButton1, QAccessible::Button, {}},
      {form_->Image1, QAccessible::Graphic, {}},
  };
  // Names and roles are checked in one pass, with the object name traced so that a failure tells
  // which control it belongs to.
  for (const Row& row : rows) {
    SCOPED_TRACE(row.widget->objectName().toStdString());
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(row.widget);
    ASSERT_NE(accessible, nullptr);
    EXPECT_EQ(accessible->role(), row.role);
    const QString name = accessible->text(QAccessible::Name);
    EXPECT_FALSE(name.isEmpty());
    // A row with an empty name still demands some name, by the check above; it only leaves the
    // wording open.
    if (!row.name.isEmpty()) {
      EXPECT_EQ(name, row.name);
    }
  }
}

TEST_F(AccessibilityTest, TheControlsAreTheWindowsChildrenInCreationOrder) {
  QAccessibleInterface* window = QAccessible::queryAccessibleInterface(form_.get());
  // Asserted rather than expected, because the loop below asks for children 0 to 4.
  ASSERT_EQ(window->childCount(), 5);
  const std::vector<QObject*> expected = {form_->Image1, form_->SpeedButton1, form_->BitBtn1,
                                          form_->Button1, form_->CheckBox1};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(window->child(i)->object(), expected[i]) << i;
}

TEST_F(AccessibilityTest, ButtonStatesFollowTheControls) {
  QAccessibleInterface* speed = QAccessible::queryAccessibleInterface(form_->SpeedButton1);
  QAccessibleInterface* check = QAccessible::queryAccessibleInterface(form_->CheckBox1);
  EXPECT_TRUE(check->state().checked);
  EXPECT_FALSE(speed->state().pressed);
  EXPECT_FALSE(speed->state().disabled);

  // Pressed without a release, so the state is read while the mouse button is still held.
  QTest::mousePress(form_->SpeedButton1, Qt::LeftButton, {}, QPoint(5, 5));
  EXPECT_TRUE(speed->state().pressed);
  QTest::mouseRelease(form_->SpeedButton1, Qt::LeftButton, {}, QPoint(5, 5));
  EXPECT_FALSE(speed->state().pressed);

  // Both interfaces were fetched before this change, so they must report the current state and not
  // the one at the time of the query.
  form_->CheckBox1->SetChecked(false);
  EXPECT_FALSE(check->state().checked);
  EXPECT_TRUE(speed->state().disabled);
  EXPECT_TRUE(QAccessible::queryAccessibleInterface(form_->BitBtn1)->state().disabled);
}

}  // namespace
}  // namespace glyphstrip
