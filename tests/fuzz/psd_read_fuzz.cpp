// Photoshop documents from outside: whatever the bytes, the reader opens a project with one cel
// per layer in every frame, canvas-sized images and parents above their children, or an error.
#include <QByteArray>
#include <cstdint>

#include "Classes/Cels/PixelCel.h"
#include "Classes/Frame.h"
#include "Classes/ImageExtended.h"
#include "Classes/Layers/BaseLayer.h"
#include "Classes/Project.h"
#include "Classes/SoftwareParsers/PhotoshopParser.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Keeps a run within memory a fuzzer can afford.
  Project::max_document_image_bytes = qint64(64) << 20;
  const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
  const PhotoshopParser::Result result = PhotoshopParser::parse(bytes, QStringLiteral("fuzz.psd"));
  if (!result.project) {
    if (result.error.isEmpty()) __builtin_trap();
    return 0;
  }
  const Project& p = *result.project;
  if (p.frames.isEmpty() || p.layers.isEmpty()) __builtin_trap();
  for (const auto& frame : p.frames) {
    if (frame->cels.size() != p.layers.size()) __builtin_trap();
    for (const auto& cel : frame->cels) {
      auto pixel = std::dynamic_pointer_cast<PixelCel>(cel);
      if (pixel && pixel->image() && pixel->image()->size() != p.size()) __builtin_trap();
    }
  }
  for (int i = 0; i < p.layers.size(); ++i) {
    if (p.layers[i]->index != i) __builtin_trap();
    if (p.layers[i]->parent && p.layers[i]->parent->index <= i) __builtin_trap();
  }
  return 0;
}
