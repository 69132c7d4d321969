// Exercises the ZIP reader, which takes project files and other editors' archives from outside.
#include <QByteArray>
#include <cstddef>
#include <cstdint>

#include "Platform/ZipArchive.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  constexpr qint64 kLimit = 1 << 16;
  ZipArchive zip;
  if (!zip.open_buffer(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)))) return 0;
  for (qsizetype i = 0; i < zip.entries().size(); ++i) {
    const ZipArchive::Entry& entry = zip.entries()[i];
    const auto bytes = zip.read_entry(i, kLimit);
    // Whatever was read is within the limit and matches the stated size of a safe entry.
    if (bytes && (!entry.is_safe || bytes->size() > kLimit || bytes->size() != entry.size)) __builtin_trap();
  }
  return 0;
}
