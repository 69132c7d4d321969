// Exercises the GIF opener: the decoder's frames made into a project.
#include <QByteArray>
#include <QCoreApplication>
#include <cstddef>
#include <cstdint>

#include "Classes/Cels/BaseCel.h"
#include "Classes/Frame.h"
#include "Classes/ImageExtended.h"
#include "Classes/Project.h"
#include "Platform/GifCodec.h"
#include "Services/OpenSaveReaders.h"

namespace {

// Every frame holds one cel per layer, each of the canvas size, within the side limit.
void _check(const Project& project) {
  const QSize size = project.size();
  if (size.width() < 1 || size.height() < 1 || size.width() > 16384 || size.height() > 16384)
    __builtin_trap();
  if (project.frames.isEmpty() || project.layers.isEmpty()) __builtin_trap();
  for (const auto& frame : project.frames) {
    if (frame->cels.size() != project.layers.size()) __builtin_trap();
    for (const auto& cel : frame->cels) {
      const auto image = cel->get_image();
      if (image && image->image.size() != size) __builtin_trap();
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (!QCoreApplication::instance()) {
    static int argc = 1;
    static char name[] = "gif_read_fuzz";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
  }
  // Keep every input's images small, so the fuzzer explores structure rather than memory.
  Project::max_document_image_bytes = qint64(1) << 22;
  const QByteArray input(reinterpret_cast<const char*>(data), qsizetype(size));
  const auto read = GifDecoder::decode(input);
  if (!read) return 0;
  if (const auto project = OpenSaveReaders::gif_project("fuzz.gif", *read)) {
    _check(*project);
    if (project->frames.size() != read->frames.size()) __builtin_trap();
  }
  return 0;
}
