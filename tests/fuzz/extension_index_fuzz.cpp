// Exercises the reader of repository index lines, which come from any server.
#include <QString>
#include <cstddef>
#include <cstdint>

#include "UI/ExtensionExplorer/ExtensionIndex.h"

// Splits the input at newlines and gives each line to the reader on its own, trapping when an
// address, a record or the install name derived from it breaks its rule.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
  for (const QString& line : text.split(QLatin1Char('\n'))) {
    const ExtensionIndex::Line read = ExtensionIndex::read_line(line);
    if (read.kind == ExtensionIndex::Line::ADDRESS && !read.address.startsWith(QLatin1String("http")))
      __builtin_trap();
    if (read.kind != ExtensionIndex::Line::EXTENSION && !read.info.isEmpty()) __builtin_trap();
    // Runs for lines of every kind: where the line gave no record the map is empty, and so is the
    // name passed on.
    const QString name = ExtensionIndex::install_name(read.info.value(QStringLiteral("name")).toString());
    if (name.contains(QLatin1Char('/')) || name.startsWith(QLatin1Char('.'))) __builtin_trap();
    ExtensionIndex::read_version(read.info.value(QStringLiteral("version")));
  }
  return 0;
}
