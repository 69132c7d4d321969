// Exercises the project document reader, which reads "data.json" of project files from outside.
// An input that opens as a ZIP archive is a whole project file (its "data.json" and entries);
// anything else is the document's JSON text.
#include <QByteArray>
#include <QCoreApplication>
#include <cstddef>
#include <cstdint>

#include "Classes/Frame.h"
#include "Classes/PrimitiveMesh3D.h"
#include "Classes/Project.h"
#include "FuzzSupport.h"
#include "Platform/ZipArchive.h"

namespace {

std::optional<QVariantMap> read_back(const QByteArray& json) {
  Project project;
  project.export_directory_path.clear();
  const auto doc = Project::document_from_json(json);
  if (!doc || !project.deserialize(*doc)) return std::nullopt;
  return project.serialize();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz_support::ensure_application("project_document_fuzz");
  // Keep every input's images small, so the fuzzer explores structure rather than memory.
  Project::max_document_image_bytes = qint64(1) << 22;
  // And the 3D scenes small, for the same reason.
  PrimitiveMesh3D::max_built_triangles = 1 << 20;
  const QByteArray input(reinterpret_cast<const char*>(data), qsizetype(size));

  ZipArchive archive;
  QByteArray json = input;
  ZipArchive* source = nullptr;
  if (archive.open_buffer(input)) {
    json = archive.read_entry("data.json", 1 << 20).value_or(QByteArray());
    source = &archive;
  }
  QString error;
  const auto doc = Project::document_from_json(json, &error);
  if (!doc) {
    if (!error.startsWith("the file is damaged: ")) __builtin_trap();
    return 0;
  }
  // The default export folder may not exist here; a document that names none keeps it.
  Project project;
  project.export_directory_path.clear();
  if (!project.deserialize(*doc, source, nullptr, &error)) {
    if (!error.startsWith("the file is damaged: ") || !project.layers.isEmpty() ||
        !project.frames.isEmpty()) {
      __builtin_trap();
    }
    return 0;
  }
  // Every frame holds one cel per layer, and what was read is written and read back unchanged.
  for (const auto& frame : project.frames) {
    if (frame->cels.size() != project.layers.size()) __builtin_trap();
  }
  // A document without layers or frames is refused above.
  if (project.layers.isEmpty() || project.frames.isEmpty()) __builtin_trap();
  // Sounds and pixels come from the archive, so only a plain document must come back unchanged.
  if (source) return 0;
  const QByteArray once = Project::document_to_json(project.serialize());
  const auto again = read_back(once);
  if (!again || Project::document_to_json(*again) != once) __builtin_trap();
  return 0;
}
