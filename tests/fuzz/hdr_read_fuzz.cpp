// Radiance pictures from outside: whatever the bytes, the reader returns a picture within the
// size limit or a reason.
#include <QByteArray>
#include <QString>
#include <cstdint>

#include "Platform/HdrReader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
  QString error;
  const QImage image = HdrReader::read(bytes, &error);
  if (image.isNull() == error.isEmpty()) __builtin_trap();
  if (!image.isNull() && (image.width() > 16384 || image.height() > 16384)) __builtin_trap();
  return 0;
}
