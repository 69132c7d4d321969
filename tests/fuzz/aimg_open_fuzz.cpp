// Exercises the animated PNG opener: the reader's frames made into a project.
#include <QByteArray>
#include <cstddef>
#include <cstdint>

#include "Classes/Project.h"
#include "FuzzSupport.h"
#include "Platform/Apng.h"
#include "Services/Model/OpenSaveReaders.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz_support::ensure_application("aimg_open_fuzz");
  // Keep every input's images small, so the fuzzer explores structure rather than memory.
  Project::max_document_image_bytes = qint64(1) << 22;
  const QByteArray input(reinterpret_cast<const char*>(data), qsizetype(size));
  const auto read = ApngReader::read(input);
  if (!read) return 0;
  if (const auto project = OpenSaveReaders::aimg_project("fuzz.png", OpenSaveReaders::frames_of(*read))) {
    fuzz_support::check_project(*project);
    if (project->frames.size() != read->frames.size()) __builtin_trap();
  }
  return 0;
}
