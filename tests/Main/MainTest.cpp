#include <gtest/gtest.h>

#include <QApplication>
#include <QTimer>

#include "Main/Main.h"

// Closing the only window ends the main loop with status 0.
TEST(Main, ClosingTheWindowQuits) {
  Main window;
  window.show();
  QTimer::singleShot(50, &window, &QWidget::close);
  const int status = QApplication::exec();
  EXPECT_EQ(status, 0);
  EXPECT_FALSE(window.isVisible());
}
