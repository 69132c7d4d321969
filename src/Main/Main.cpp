#include "Main/Main.h"

#include <QApplication>

Main::Main(QWidget* parent) : QMainWindow(parent) {
  setObjectName(QStringLiteral("Main"));
  setWindowTitle(QStringLiteral("Kavlen"));
  resize(1280, 720);
  setAttribute(Qt::WA_DeleteOnClose, false);
}
