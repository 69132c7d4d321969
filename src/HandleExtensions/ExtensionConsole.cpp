/*
 * Writes script output as UTF-8 lines, with errors going to standard error behind the extension's
 * name.
 */
#include "HandleExtensions/ExtensionConsole.h"

#include <cstdio>

void ExtensionConsole::print(const QString& text) {
  std::fprintf(stdout, "%s\n", text.toUtf8().constData());
  std::fflush(stdout);
}

void ExtensionConsole::print_error(const QString& text) {
  std::fprintf(stderr, "%s: %s\n", _name.toUtf8().constData(), text.toUtf8().constData());
  std::fflush(stderr);
}
