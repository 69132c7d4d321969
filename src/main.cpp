#include <QApplication>
#include <QCommandLineParser>
#include <cstdio>
#include <cstring>

#include "Main/Main.h"
#include "Version.h"

int main(int argc, char* argv[]) {
  // Answer the version before any window system is touched, so it works without a display.
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--version") == 0 || std::strcmp(argv[i], "--kavlen-version") == 0) {
      std::printf("%s\n", KAVLEN_VERSION);
      return 0;
    }
  }
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Kavlen"));
  QApplication::setApplicationVersion(QStringLiteral(KAVLEN_VERSION));
  Main window;
  window.show();
  return QApplication::exec();
}
