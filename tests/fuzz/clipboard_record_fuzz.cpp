// The shared clipboard file from outside: whatever the bytes, decoding gives nothing or a record
// within the limits.
#include <QByteArray>
#include <cmath>
#include <cstdint>

#include "Classes/ClipboardRecord.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
  const auto record = ClipboardRecord::from_bytes(bytes);
  if (!record) return 0;
  for (const QImage* image : {&record->image, &record->selection_map}) {
    if (image->isNull() || image->width() > 16384 || image->height() > 16384) __builtin_trap();
  }
  if (record->selection_offset.x() > 0 || record->selection_offset.y() > 0) __builtin_trap();
  if (!std::isfinite(record->big_bounding_rectangle.width())) __builtin_trap();
  return 0;
}
