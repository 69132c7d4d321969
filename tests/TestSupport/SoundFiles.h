#pragma once

#include <sndfile.h>

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>
#include <vector>

namespace kavlen_test {

// `seconds` of mono silence at 8 kHz, encoded by libsndfile in `format` (SF_FORMAT_...); empty
// when libsndfile cannot write that container.
inline QByteArray encoded_silence(int format, double seconds) {
  QTemporaryDir dir;
  const QString path = dir.filePath("sound");
  SF_INFO info{};
  info.samplerate = 8000;
  info.channels = 1;
  info.format = format;
  SNDFILE* f = sf_open(path.toLocal8Bit().constData(), SFM_WRITE, &info);
  if (!f) return {};
  std::vector<short> samples(size_t(8000 * seconds), 0);
  sf_write_short(f, samples.data(), sf_count_t(samples.size()));
  sf_close(f);
  QFile file(path);
  file.open(QIODevice::ReadOnly);
  return file.readAll();
}

}  // namespace kavlen_test
