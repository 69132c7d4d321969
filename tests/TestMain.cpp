#include <gtest/gtest.h>

#include <QApplication>
#include <QTemporaryDir>

#include "TestSupport/GlDriverPin.h"


// One QApplication for every test, on the offscreen platform unless the caller chose one.
// The per-user data folder is a fresh temporary folder, so no test reads or writes the real one.
int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
  }
  kavlen_test::keep_gl_driver_loaded();
  QTemporaryDir user_data;
  if (qEnvironmentVariableIsEmpty("KAVLEN_USER_DATA_DIR")) {
    qputenv("KAVLEN_USER_DATA_DIR", user_data.path().toLocal8Bit());
  }
  ::testing::InitGoogleTest(&argc, argv);
  QApplication app(argc, argv);
  return RUN_ALL_TESTS();
}
