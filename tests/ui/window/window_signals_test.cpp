// SIGTERM closes the window as its close box does, a message box showing
// from inside a handler included; the program itself goes on to end as a
// closed window ends it.
#include <gtest/gtest.h>

#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <csignal>

#include <unistd.h>

#include "ui/vcl/window_signals.h"

namespace glyphstrip {
namespace {

// The signal is sent to the process, as one from outside is: raise(3) would
// aim it at this thread, which holds it blocked for the waiting thread.
class WindowSignalsTest : public ::testing::Test {
 protected:
  void SetUp() override { HandleWindowSignals(); }
};

TEST_F(WindowSignalsTest, TerminateClosesTheWindow) {
  QWidget window;
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  ::kill(::getpid(), SIGTERM);
  EXPECT_TRUE(QTest::qWaitFor([&] { return !window.isVisible(); }));
}

TEST_F(WindowSignalsTest, TerminateClosesAMessageBoxAndTheWindowBehindIt) {
  QWidget window;
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  QMessageBox box(QMessageBox::Critical, "glyphstrip", "text", QMessageBox::Ok, &window);
  QTimer::singleShot(0, [] { ::kill(::getpid(), SIGTERM); });
  // exec() returns only once the box is closed.
  box.exec();
  EXPECT_FALSE(box.isVisible());
  EXPECT_TRUE(QTest::qWaitFor([&] { return !window.isVisible(); }));
}

}  // namespace
}  // namespace glyphstrip
