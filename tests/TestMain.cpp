#include <gtest/gtest.h>

#include <QApplication>
#include <QTemporaryDir>
#include <QTest>
#include <cstdio>

#include "TestSupport/GlDriverPin.h"

namespace {
// QTest keeps the buttons it pressed and sends them with every later move and press, also in
// later tests: a test that ends with one held is named, and the buttons are let go (QTest
// keeps them in QTestPrivate, which its own headers expose).
class HeldMouseButtons : public ::testing::EmptyTestEventListener {
  void OnTestEnd(const ::testing::TestInfo& info) override {
    if (QTestPrivate::qtestMouseButtons == Qt::NoButton) return;
    std::fprintf(stderr, "%s.%s ended with QTest mouse buttons 0x%x held; they are released\n",
                 info.test_suite_name(), info.name(), unsigned(QTestPrivate::qtestMouseButtons.toInt()));
    QTestPrivate::qtestMouseButtons = Qt::NoButton;
  }
};
}  // namespace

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
  ::testing::UnitTest::GetInstance()->listeners().Append(new HeldMouseButtons);
  return RUN_ALL_TESTS();
}
