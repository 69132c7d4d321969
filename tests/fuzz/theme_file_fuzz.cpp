// Exercises the theme reader, which takes files that extensions bring.
#include <QByteArray>
#include <cstddef>
#include <cstdint>

#include "Themes/ThemeReader.h"

// Reads the input as a theme and traps when a refusal gives no reason, or when an accepted theme
// lacks a name or holds a font size out of range.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
  QString error;
  const auto theme = ThemeReader::read(bytes, nullptr, &error);
  if (!theme) {
    if (error.isEmpty()) __builtin_trap();
    return 0;
  }
  if (theme->resource_name.isEmpty()) __builtin_trap();
  // The default size is optional: a theme that sets none passes, and one that is set must lie
  // within the limits, both ends included.
  if (theme->default_font_size &&
      (*theme->default_font_size < ThemeReader::MIN_FONT_SIZE || *theme->default_font_size > ThemeReader::MAX_FONT_SIZE))
    __builtin_trap();
  for (const QString& type : theme->font_size_types()) {
    for (const QString& item : theme->font_size_list(type)) {
      const int s = theme->get_font_size(item, type);
      if (s < ThemeReader::MIN_FONT_SIZE || s > ThemeReader::MAX_FONT_SIZE) __builtin_trap();
    }
  }
  return 0;
}
