// Exercises the OBJ/MTL model reader. An input holds the OBJ text, then optionally a line
// "#MTL" and the text of the "m.mtl" file that sits in the model's folder.
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <cstddef>
#include <cstdint>

#include "Platform/ObjMeshReader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (!QCoreApplication::instance()) {
    static int argc = 1;
    static char name[] = "obj_text_fuzz";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
  }
  static QTemporaryDir folder;
  const QByteArray input(reinterpret_cast<const char*>(data), qsizetype(size));
  const qsizetype split = input.indexOf("\n#MTL\n");
  QFile mtl(QDir(folder.path()).filePath("m.mtl"));
  if (mtl.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
    if (split >= 0) mtl.write(input.mid(split + 6));
    mtl.close();
  }
  const auto mesh = ObjMeshReader::read_text(split >= 0 ? input.left(split) : input, folder.path());
  if (!mesh) return 0;
  if (mesh->triangle_material.size() != mesh->triangle_count()) __builtin_trap();
  if (mesh->normals.size() != mesh->positions.size() || mesh->uvs.size() != mesh->positions.size())
    __builtin_trap();
  for (const uint32_t i : mesh->indices)
    if (i >= mesh->positions.size()) __builtin_trap();
  for (const uint16_t m : mesh->triangle_material)
    if (m >= mesh->materials.size()) __builtin_trap();
  return 0;
}
