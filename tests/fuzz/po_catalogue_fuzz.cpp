// Exercises the translation catalogue reader, which takes files from the program's folders.
#include <QByteArray>
#include <cstddef>
#include <cstdint>

#include "Platform/PoTranslator.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  PoTranslator po;
  const bool ok = po.parse(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
  // A failed read leaves nothing behind.
  if (!ok && !po.isEmpty()) __builtin_trap();
  (void)po.translate("Global", "untitled");
  (void)po.translate(nullptr, "x", nullptr, 2);
  return 0;
}
