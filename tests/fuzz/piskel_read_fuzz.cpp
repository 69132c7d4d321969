// Exercises the Piskel reader on whole files.
#include <QByteArray>
#include <cstddef>
#include <cstdint>

#include "Classes/Project.h"
#include "Classes/SoftwareParsers/PiskelParser.h"
#include "FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz_support::ensure_application("piskel_read_fuzz");
  // Keep every input's images small, so the fuzzer explores structure rather than memory.
  Project::max_document_image_bytes = qint64(1) << 22;
  const QByteArray input(reinterpret_cast<const char*>(data), qsizetype(size));
  const auto read = PiskelParser::read(input, "fuzz.piskel");
  if (read.project)
    fuzz_support::check_project(*read.project);
  else if (read.messages.isEmpty())
    __builtin_trap();  // a refusal always says why
  return 0;
}
