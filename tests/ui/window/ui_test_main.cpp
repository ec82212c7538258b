// The window tests' entry: the application object owns the QApplication and
// is the display every handler's exception goes to.
#include <gtest/gtest.h>

#include "composer/io/ending_signals.h"
#include "ui/vcl/application.h"

int main(int argc, char** argv) {
  // As the program's own main does, before Qt starts a thread.
  glyphstrip::StartEndingSignals();
  ::testing::InitGoogleTest(&argc, argv);
  // The build lists the tests to register them with CTest; listing needs no
  // Qt, and a QApplication started there warns about the missing runtime
  // directory of a build machine.
  if (GTEST_FLAG_GET(list_tests)) return RUN_ALL_TESTS();
  // Run by hand, outside the tests' environment, they still need no display.
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  glyphstrip::TApplication application(argc, argv);
  return RUN_ALL_TESTS();
}
