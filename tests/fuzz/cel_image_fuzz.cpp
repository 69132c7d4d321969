// Exercises the loader of cel images, which reads pixel and index entries of project files.
#include <QByteArray>
#include <cstddef>
#include <cstdint>

#include "Classes/ImageExtended.h"
#include "Classes/Project.h"
#include "Platform/BinaryReader.h"
#include "Platform/ZipArchive.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 3) return 0;
  // Header: canvas width and height (1 to 64) and the colour mode; the rest is the file.
  const QSize canvas(1 + data[0] % 64, 1 + data[1] % 64);
  const QByteArray file(reinterpret_cast<const char*>(data + 3), qsizetype(size - 3));
  Project project({}, "fuzz", canvas);
  if (data[2] & 1) project.set_color_mode(Project::INDEXED_MODE);
  ZipArchive archive;
  std::shared_ptr<ImageExtended> image;
  if (archive.open_buffer(file)) {
    image = project._load_image_from_kvl(data[2] >> 4, (data[2] >> 1) & 7, &archive, nullptr);
  } else {
    BinaryReader legacy(file);
    image = project._load_image_from_kvl(0, 0, nullptr, &legacy);
  }
  // Whatever the file held, the cel has the canvas size.
  if (!image || image->size() != canvas) __builtin_trap();
  return 0;
}
