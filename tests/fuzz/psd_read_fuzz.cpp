// Photoshop documents from outside: whatever the bytes, the reader opens a project with one cel
// per layer in every frame, canvas-sized images and parents above their children, or an error.
#include <QByteArray>
#include <cstdint>

#include "Classes/Project.h"
#include "Classes/SoftwareParsers/PhotoshopParser.h"
#include "FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Keeps a run within memory a fuzzer can afford.
  Project::max_document_image_bytes = qint64(64) << 20;
  const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
  const PhotoshopParser::Result result = PhotoshopParser::parse(bytes, QStringLiteral("fuzz.psd"));
  const Project* p = fuzz_support::project_or_reason(result);
  if (!p) return 0;
  if (p->frames.isEmpty() || p->layers.isEmpty()) __builtin_trap();
  fuzz_support::check_layer_stack(*p, true);
  return 0;
}
