#include <QApplication>

// The reference of the start-up benchmark: an offscreen application made and left at once.
int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  QApplication::processEvents();
  return 0;
}
