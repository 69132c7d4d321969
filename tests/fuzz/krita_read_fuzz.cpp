// Krita documents from outside: the first byte chooses between a whole archive and one pixel
// file (and that file's colour space), so one corpus covers both. A project always holds one cel per layer in
// every frame.
#include <QByteArray>
#include <cstdint>

#include "Classes/Project.h"
#include "Classes/SoftwareParsers/KritaParser.h"
#include "FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  Project::max_document_image_bytes = qint64(64) << 20;
  const QByteArray bytes =
      QByteArray::fromRawData(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
  if (data[0] % 2 == 1) {
    // The first byte also picks the colour space the file is read in (or none).
    static const char* const kSpaces[] = {"", "RGBA", "RGBA16", "GRAYA", "GRAYAU16", "GRAY", "GRAYU16"};
    const auto format = KritaParser::pixel_format(kSpaces[(data[0] >> 1) % 7]);
    const QImage image =
        KritaParser::read_krita_image(bytes, QSize(32, 32), QPoint(data[0] - 128, 0), nullptr, format);
    if (!image.isNull() && image.size() != QSize(32, 32)) __builtin_trap();
    return 0;
  }
  const KritaParser::Result result = KritaParser::parse(bytes, QStringLiteral("fuzz.kra"));
  const Project* p = fuzz_support::project_or_reason(result);
  if (!p) return 0;
  if (p->frames.isEmpty() || p->layers.isEmpty()) __builtin_trap();
  fuzz_support::check_layer_stack(*p, false);
  return 0;
}
