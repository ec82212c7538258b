// Which window owns the error box: the active one, or the main form while
// none of the program's windows is active (just after start-up, or after a
// drop from another program).
#include <gtest/gtest.h>

#include <QTest>

#include "composer/base/errors.h"
#include "tests/ui/window/ui_test_support.h"
#include "ui/Unit1.h"
#include "ui/vcl/application.h"

namespace glyphstrip {
namespace {

using testkit::TBoxCloser;

TEST(MessageBoxOwnerTest, TheActiveWindowElseTheShownMainForm) {
  Application->CreateForm(Form1);
  ASSERT_EQ(Application->MainForm(), Form1);
  struct Row {
    const char* name;
    bool main_form_shown;
    bool other_active;
  };
  QWidget other;
  const std::vector<Row> rows = {
      {"nothing shown, nothing active", false, false},
      {"main form shown, nothing active", true, false},
      {"another window active", true, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    if (row.main_form_shown) Form1->show();
    if (row.other_active) {
      other.show();
      other.activateWindow();
      ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
    }
    ASSERT_EQ(QApplication::activeWindow() != nullptr, row.other_active);
    TBoxCloser closer;
    Application->HandleException(
        EFOpenError("ファイル /x は開けません。 No such file or directory "));
    ASSERT_EQ(closer.Boxes().size(), 1u);
    QWidget* expected = row.other_active ? &other : row.main_form_shown ? Form1 : nullptr;
    EXPECT_EQ(closer.Boxes()[0].parent, expected);
  }
}

}  // namespace
}  // namespace glyphstrip
