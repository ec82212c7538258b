// SIGTERM closes the window as its close box does, a message box showing
// from inside a handler included; the program itself goes on to end as a
// closed window ends it.
#include <gtest/gtest.h>

#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <csignal>

#include "ui/vcl/window_signals.h"

namespace glyphstrip {
namespace {

class WindowSignalsTest : public ::testing::Test {
 protected:
  void SetUp() override { HandleWindowSignals(); }
};

TEST_F(WindowSignalsTest, TerminateClosesTheWindow) {
  QWidget window;
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  ::raise(SIGTERM);
  EXPECT_TRUE(QTest::qWaitFor([&] { return !window.isVisible(); }));
}

TEST_F(WindowSignalsTest, TerminateClosesAMessageBoxAndTheWindowBehindIt) {
  QWidget window;
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  QMessageBox box(QMessageBox::Critical, "glyphstrip", "text", QMessageBox::Ok, &window);
  QTimer::singleShot(0, [] { ::raise(SIGTERM); });
  // exec() returns only once the box is closed.
  box.exec();
  EXPECT_FALSE(box.isVisible());
  EXPECT_TRUE(QTest::qWaitFor([&] { return !window.isVisible(); }));
}

}  // namespace
}  // namespace glyphstrip
