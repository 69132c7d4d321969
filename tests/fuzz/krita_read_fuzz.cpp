// Krita documents from outside: the first byte chooses between a whole archive and one pixel
// file, so one corpus covers both. A project always holds one cel per layer in every frame.
#include <QByteArray>
#include <cstdint>

#include "Classes/Cels/PixelCel.h"
#include "Classes/Frame.h"
#include "Classes/ImageExtended.h"
#include "Classes/Layers/BaseLayer.h"
#include "Classes/Project.h"
#include "Classes/SoftwareParsers/KritaParser.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  Project::max_document_image_bytes = qint64(64) << 20;
  const QByteArray bytes =
      QByteArray::fromRawData(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
  if (data[0] % 2 == 1) {
    const QImage image = KritaParser::read_krita_image(bytes, QSize(32, 32), QPoint(data[0] - 128, 0));
    if (!image.isNull() && image.size() != QSize(32, 32)) __builtin_trap();
    return 0;
  }
  const KritaParser::Result result = KritaParser::parse(bytes, QStringLiteral("fuzz.kra"));
  if (!result.project) {
    if (result.error.isEmpty()) __builtin_trap();
    return 0;
  }
  const Project& p = *result.project;
  if (p.frames.isEmpty() || p.layers.isEmpty()) __builtin_trap();
  for (const auto& frame : p.frames) {
    if (frame->cels.size() != p.layers.size()) __builtin_trap();
    for (const auto& cel : frame->cels) {
      if (!cel) __builtin_trap();
      auto pixel = std::dynamic_pointer_cast<PixelCel>(cel);
      if (pixel && pixel->image() && pixel->image()->size() != p.size()) __builtin_trap();
    }
  }
  for (int i = 0; i < p.layers.size(); ++i)
    if (p.layers[i]->parent && p.layers[i]->parent->index <= i) __builtin_trap();
  return 0;
}
