// Exercises the 3D cel's reader, which reads the scene and object records of project files from
// outside, in the present form and the version-2 form ("kvl_version": 2).
#include <QByteArray>
#include <QGuiApplication>
#include <cstddef>
#include <cstdint>

#include "Classes/Cels/Cel3D.h"
#include "Classes/ImageExtended.h"
#include "Classes/Project.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (!QCoreApplication::instance()) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "cel3d_record_fuzz";
    static char* argv[] = {name, nullptr};
    // Kept for the whole process and never destroyed: destroyed at exit, it would outlive the
    // font database it shapes 3D text with, and leave the font engines behind.
    static QGuiApplication* app = new QGuiApplication(argc, argv);
    (void)app;
  }
  // Small scenes, so the fuzzer explores records rather than memory.
  PrimitiveMesh3D::max_built_triangles = 1 << 20;
  const QByteArray input(reinterpret_cast<const char*>(data), qsizetype(size));
  const auto dict = Project::document_from_json(input);
  if (!dict) return 0;
  Cel3D cel(QSize(16, 12), true);
  cel.deserialize(*dict);
  // Every object is its record's, under its own id; new ids lie past all of them.
  for (auto it = cel.object_properties.cbegin(); it != cel.object_properties.cend(); ++it) {
    if (it.key() < 0 || it.key() >= cel.current_object_id) __builtin_trap();
    if (!cel.get_object_from_id(it.key())) __builtin_trap();
  }
  if (cel.objects().size() != cel.object_properties.size()) __builtin_trap();
  if (cel.get_image()->image.size() != QSize(16, 12)) __builtin_trap();
  // What it writes reads back as the same records.
  Cel3D again(QSize(16, 12), true);
  again.deserialize(cel.serialize());
  if (again.object_properties.keys() != cel.object_properties.keys()) __builtin_trap();
  return 0;
}
