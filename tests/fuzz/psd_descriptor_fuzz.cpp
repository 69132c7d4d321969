// Descriptors from outside: reading stays inside the bytes and ends, whatever they claim.
#include <QByteArray>
#include <cstdint>

#include "Classes/SoftwareParsers/PhotoshopParser.h"
#include "Platform/BinaryReader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
  BinaryReader reader(bytes, BinaryReader::Endian::BIG);
  QStringList messages;
  const QVariantMap descriptor = PhotoshopParser::parse_descriptor(reader, 0, &messages);
  if (reader.position() > reader.size()) __builtin_trap();
  // What the animation readers take from a descriptor must not trip them either.
  PhotoshopFrameTable frames;
  PhotoshopParser::read_animation_frames(descriptor, frames);
  PhotoshopLayer layer;
  PhotoshopParser::read_layer_states(descriptor, layer, frames);
  for (int i = 0; i < frames.size(); ++i)
    if (frames.frames()[i].index != i) __builtin_trap();
  return 0;
}
