// Exercises the GIF opener: the decoder's frames made into a project.
#include <QByteArray>
#include <cstddef>
#include <cstdint>

#include "Classes/Project.h"
#include "FuzzSupport.h"
#include "Platform/GifCodec.h"
#include "Services/Model/OpenSaveReaders.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz_support::ensure_application("gif_read_fuzz");
  // Keep every input's images small, so the fuzzer explores structure rather than memory.
  Project::max_document_image_bytes = qint64(1) << 22;
  const QByteArray input(reinterpret_cast<const char*>(data), qsizetype(size));
  const auto read = GifDecoder::decode(input);
  if (!read) return 0;
  if (const auto project = OpenSaveReaders::gif_project("fuzz.gif", *read)) {
    fuzz_support::check_project(*project);
    if (project->frames.size() != read->frames.size()) __builtin_trap();
  }
  return 0;
}
