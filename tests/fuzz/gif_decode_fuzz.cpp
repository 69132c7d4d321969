// Exercises the GIF decoder, which takes files from outside.
#include <QByteArray>
#include <cstddef>
#include <cstdint>

#include "Platform/GifCodec.h"

// Decodes the input once and, if that succeeds, traps unless there is at least one frame and every
// frame's image has the size of the whole picture.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
  const auto decoded = GifDecoder::decode(bytes);
  if (!decoded) return 0;
  if (decoded->frames.isEmpty()) __builtin_trap();
  for (const auto& frame : decoded->frames)
    if (frame.image.size() != decoded->size) __builtin_trap();
  return 0;
}
