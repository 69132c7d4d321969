// Exercises the animated PNG reader, which takes files from outside.
#include <QByteArray>
#include <cstddef>
#include <cstdint>

#include "Platform/Apng.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
  const auto read = ApngReader::read(bytes);
  if (!read) return 0;
  // Every frame is the canvas size, and the canvas obeys the side limit.
  if (read->frames.isEmpty() || read->size.width() > 16384 || read->size.height() > 16384) __builtin_trap();
  for (const auto& frame : read->frames)
    if (frame.image.size() != read->size || frame.image.format() != QImage::Format_RGBA8888) __builtin_trap();
  return 0;
}
