/*
 * Builds the whole WAV in memory, with every size worked out from the frame count before the first
 * byte is written.
 */
#pragma once

#include <QByteArray>
#include <QtEndian>

namespace timeline_test {

// A mono 16-bit WAV of `seconds` at `rate` (a rising ramp, so positions differ).
inline QByteArray make_wav(double seconds, int rate = 8000, int channels = 1) {
  const int frames = int(seconds * rate);
  const quint32 data_bytes = quint32(frames * channels * 2);
  QByteArray out;
  auto u32 = [&out](quint32 v) {
    char b[4];
    qToLittleEndian(v, b);
    out.append(b, 4);
  };
  auto u16 = [&out](quint16 v) {
    char b[2];
    qToLittleEndian(v, b);
    out.append(b, 2);
  };
  out.append("RIFF");
  // Half a second of mono at 8000 Hz is 4000 frames or 8000 data bytes, so this field holds 8036.
  u32(36 + data_bytes);
  out.append("WAVEfmt ");
  u32(16);
  u16(1);
  u16(quint16(channels));
  u32(quint32(rate));
  u32(quint32(rate * channels * 2));
  u16(quint16(channels * 2));
  u16(16);
  out.append("data");
  u32(data_bytes);
  // The ramp restarts every 2000 samples, and its peak of 19990 fits 16 bits.
  for (int i = 0; i < frames * channels; ++i) u16(quint16(qint16((i % 2000) * 10)));
  return out;
}

}  // namespace timeline_test
