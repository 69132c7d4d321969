// Exercises the project file reader on whole files: archives (every entry checked against the
// document) and the legacy single stream, plain or compressed.
#include <QByteArray>
#include <QCoreApplication>
#include <cstddef>
#include <cstdint>

#include "Classes/Cels/PixelCel.h"
#include "Classes/Frame.h"
#include "Classes/ImageExtended.h"
#include "Classes/PrimitiveMesh3D.h"
#include "Classes/Project.h"
#include "Classes/ProjectFileReader.h"
#include "Classes/ProjectFileWriter.h"
#include "FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz_support::ensure_application("project_file_fuzz");
  // Keep every input's images small, so the fuzzer explores structure rather than memory.
  Project::max_document_image_bytes = qint64(1) << 22;
  // And the 3D scenes small, for the same reason.
  PrimitiveMesh3D::max_built_triangles = 1 << 20;
  const QByteArray input(reinterpret_cast<const char*>(data), qsizetype(size));
  Project project;
  project.export_directory_path.clear();
  QString error;
  const auto status = ProjectFileReader::read_bytes(input, project, &error);
  if (status != ProjectFileReader::Status::OK) {
    // A refused file leaves the project as it was made.
    if (!project.layers.isEmpty() || !project.frames.isEmpty()) __builtin_trap();
    return 0;
  }
  // Whatever opened has something to draw on, is consistent and can be written again.
  if (project.layers.isEmpty() || project.frames.isEmpty()) __builtin_trap();
  if (project.fps() < Project::MIN_FPS || project.fps() > Project::MAX_FPS) __builtin_trap();
  for (const auto& frame : project.frames) {
    if (frame->duration < Frame::MIN_DURATION || frame->duration > Frame::MAX_DURATION) __builtin_trap();
    if (frame->cels.size() != project.layers.size()) __builtin_trap();
    for (const auto& cel : frame->cels) {
      auto* pixel = dynamic_cast<PixelCel*>(cel.get());
      if (pixel && pixel->image() && pixel->image()->size() != project.size()) __builtin_trap();
    }
  }
  for (const QImage& brush : project.brushes) {
    if (brush.width() > ProjectFileReader::MAX_SIDE || brush.height() > ProjectFileReader::MAX_SIDE)
      __builtin_trap();
  }
  ProjectFileWriter::Entries entries;
  if (ProjectFileWriter::build_entries(project, false, entries) != ProjectFileWriter::Status::OK)
    __builtin_trap();
  return 0;
}
