// Sounds from outside (a layer's WAV or MP3 bytes): whatever the bytes, the decoder returns
// samples within its limits or nothing, and never crashes or hangs.
#include <QByteArray>
#include <cstdint>

#include "Platform/AudioPlayer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
  const auto pcm = AudioPlayer::decode(bytes);
  if (!pcm) return 0;
  if (pcm->channels < 1 || pcm->channels > AudioPlayer::MAX_CHANNELS) __builtin_trap();
  if (pcm->sample_rate < 1 || pcm->sample_rate > AudioPlayer::MAX_SAMPLE_RATE) __builtin_trap();
  if (pcm->samples.size() > AudioPlayer::MAX_DECODED_BYTES) __builtin_trap();
  if (pcm->samples.size() % (2 * pcm->channels) != 0) __builtin_trap();
  return 0;
}
