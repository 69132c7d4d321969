#include "Platform/SoundFileReader.h"

#include <QtGlobal>
#include <cstring>

SoundFileReader::SoundFileReader(const QByteArray& bytes) : _bytes(bytes) {
  if (_bytes.isEmpty()) return;
  SF_VIRTUAL_IO io{_length, _seek, _read, _write, _tell};
  _file = sf_open_virtual(&io, SFM_READ, &_info, this);
}

SoundFileReader::~SoundFileReader() {
  if (_file) sf_close(_file);
}

sf_count_t SoundFileReader::_length(void* user) { return static_cast<SoundFileReader*>(user)->_bytes.size(); }

sf_count_t SoundFileReader::_seek(sf_count_t offset, int whence, void* user) {
  auto* s = static_cast<SoundFileReader*>(user);
  const sf_count_t base = whence == SEEK_CUR ? s->_pos : whence == SEEK_END ? s->_bytes.size() : 0;
  const sf_count_t target = base + offset;
  if (target < 0 || target > s->_bytes.size()) return -1;
  s->_pos = target;
  return s->_pos;
}

sf_count_t SoundFileReader::_read(void* ptr, sf_count_t count, void* user) {
  auto* s = static_cast<SoundFileReader*>(user);
  const sf_count_t left = s->_bytes.size() - s->_pos;
  const sf_count_t n = qBound<sf_count_t>(0, count, left);
  if (n > 0) std::memcpy(ptr, s->_bytes.constData() + s->_pos, size_t(n));
  s->_pos += n;
  return n;
}

// Read only: nothing is ever written.
sf_count_t SoundFileReader::_write(const void*, sf_count_t, void*) { return 0; }

sf_count_t SoundFileReader::_tell(void* user) { return static_cast<SoundFileReader*>(user)->_pos; }
