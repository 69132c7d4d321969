// Aseprite files from outside: whatever the bytes, the reader returns a project with one cel per
// layer in every frame and canvas-sized images, or an error.
#include <QByteArray>
#include <cstdint>

#include "Classes/Project.h"
#include "Classes/SoftwareParsers/AsepriteParser.h"
#include "FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Keeps a run within memory a fuzzer can afford.
  Project::max_document_image_bytes = qint64(64) << 20;
  const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
  const AsepriteParser::Result result = AsepriteParser::parse(bytes, QStringLiteral("fuzz.aseprite"));
  const Project* p = fuzz_support::project_or_reason(result);
  if (!p) return 0;
  if (p->size().width() < 1 || p->size().width() > 16384 || p->size().height() < 1 ||
      p->size().height() > 16384)
    __builtin_trap();
  fuzz_support::check_layer_stack(*p, true);
  return 0;
}
