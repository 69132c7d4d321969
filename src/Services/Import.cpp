#include "Services/Import.h"

Import& Import::instance() {
  static Import service;
  return service;
}

void Import::import_brushes(const QStringList& folders) {
  if (brush_loader) brush_loader(folders);
}

void Import::import_patterns(const QStringList& folders) {
  if (pattern_loader) pattern_loader(folders);
}
