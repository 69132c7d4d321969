// Pictures from outside through the still-image loader, as a file of each kind the program
// names by extension: whatever the bytes, the loader returns a picture within the size limit or
// a reason, and never crashes or hangs.
#include <QByteArray>
#include <QCoreApplication>
#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <cstdint>

#include "Platform/StillImageLoader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (!QCoreApplication::instance()) {
    static int argc = 1;
    static char name[] = "still_image_load_fuzz";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
  }
  if (size < 1) return 0;
  // The first byte picks the extension, the rest is the file.
  static const char* const kExtensions[] = {"png", "jpg", "bmp", "tga", "webp",
                                            "gif", "exr", "hdr", "svg", "bin"};
  const char* extension = kExtensions[data[0] % (sizeof(kExtensions) / sizeof(kExtensions[0]))];
  static QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("input.") + QLatin1String(extension));
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return 0;
  file.write(reinterpret_cast<const char*>(data + 1), qint64(size - 1));
  file.close();
  const StillImageLoader::Result result = StillImageLoader::load(path);
  if (!result.ok() && result.error.isEmpty()) __builtin_trap();
  if (result.ok() && (result.image.width() > StillImageLoader::MAX_SIDE ||
                      result.image.height() > StillImageLoader::MAX_SIDE))
    __builtin_trap();
  return 0;
}
