// LZF tiles from outside: the output is exactly the asked length or empty, never more.
#include <QByteArray>
#include <cstdint>

#include "Classes/SoftwareParsers/KritaParser.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const qint64 out_len = (qint64(data[0]) << 8 | data[1]) & 0x7FFF;
  const QByteArray in = QByteArray::fromRawData(reinterpret_cast<const char*>(data + 2), qsizetype(size - 2));
  const QByteArray out = KritaParser::lzf_decompress(in, out_len);
  if (!out.isEmpty() && out.size() != out_len) __builtin_trap();
  return 0;
}
