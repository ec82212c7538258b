// The window tests' entry: the application object owns the QApplication and
// is the display every handler's exception goes to.
#include <gtest/gtest.h>

#include "ui/vcl/application.h"

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  // Test discovery runs the binary without the test environment.
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  glyphstrip::TApplication application(argc, argv);
  return RUN_ALL_TESTS();
}
