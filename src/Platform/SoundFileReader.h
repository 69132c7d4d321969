#pragma once

#include <sndfile.h>

#include <QByteArray>

// An in-memory sound file opened with libsndfile through its virtual I/O. Closes the file when it
// goes. A WAV file reaches libsndfile with only its format, fact and data chunks: its metadata
// parsers can loop forever on damaged chunks, and nothing here reads metadata.
class SoundFileReader {
 public:
  explicit SoundFileReader(const QByteArray& bytes);
  ~SoundFileReader();
  SoundFileReader(const SoundFileReader&) = delete;
  SoundFileReader& operator=(const SoundFileReader&) = delete;

  // Null when the bytes are empty, neither WAV nor MP3, a WAV file without its format or data
  // chunk, or not a sound libsndfile reads.
  SNDFILE* file() const { return _file; }
  // The header as libsndfile read it: the file's word, unchecked.
  const SF_INFO& info() const { return _info; }

 private:
  static sf_count_t _length(void* user);
  static sf_count_t _seek(sf_count_t offset, int whence, void* user);
  static sf_count_t _read(void* ptr, sf_count_t count, void* user);
  static sf_count_t _write(const void* ptr, sf_count_t count, void* user);
  static sf_count_t _tell(void* user);

  QByteArray _bytes;
  sf_count_t _pos = 0;
  SF_INFO _info{};
  SNDFILE* _file = nullptr;
};
