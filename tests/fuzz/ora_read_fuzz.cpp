// Exercises the OpenRaster reader on whole archives.
#include <QByteArray>
#include <QCoreApplication>
#include <cstddef>
#include <cstdint>

#include "Classes/Cels/BaseCel.h"
#include "Classes/Frame.h"
#include "Classes/ImageExtended.h"
#include "Classes/Project.h"
#include "Classes/SoftwareParsers/OraParser.h"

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
    static char name[] = "ora_read_fuzz";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
  }
  // Keep every input's images small, so the fuzzer explores structure rather than memory.
  Project::max_document_image_bytes = qint64(1) << 22;
  const QByteArray input(reinterpret_cast<const char*>(data), qsizetype(size));
  const auto read = OraParser::read(input, "fuzz.ora");
  if (read.project)
    _check(*read.project);
  else if (read.messages.isEmpty())
    __builtin_trap();  // a refusal always says why
  return 0;
}
