#include "Platform/SoundFileReader.h"

#include <QtGlobal>
#include <cstring>
#include <utility>

namespace {

quint32 le32(const char* p) {
  return quint32(uchar(p[0])) | quint32(uchar(p[1])) << 8 | quint32(uchar(p[2])) << 16 |
         quint32(uchar(p[3])) << 24;
}

void append_le32(QByteArray& out, quint32 v) {
  for (int i = 0; i < 4; ++i) out.append(char((v >> (8 * i)) & 0xFF));
}

// A RIFF WAVE file rebuilt from its "fmt ", "fact" and "data" chunks, in that order. Empty for
// other RIFF files and when a WAV file has no format or no data chunk; a data chunk
// cut short keeps what is there, a chunk running past the end ends the walk.
QByteArray wav_essentials(const QByteArray& bytes) {
  if (bytes.size() < 12 || !bytes.startsWith("RIFF") || bytes.mid(8, 4) != "WAVE") return {};
  QByteArray fmt, fact, data;
  for (qint64 at = 12; at + 8 <= bytes.size();) {
    const QByteArray id = bytes.mid(at, 4);
    const qint64 size = le32(bytes.constData() + at + 4);
    const qint64 body = at + 8;
    const qint64 end = body + size;
    if (end > bytes.size() && id != "data") break;  // a cut chunk after the data: what came before stays
    const QByteArray chunk = bytes.mid(body, qMin(end, qint64(bytes.size())) - body);
    if (id == "fmt " && fmt.isNull())
      fmt = chunk;
    else if (id == "fact" && fact.isNull())
      fact = chunk;
    else if (id == "data" && data.isNull())
      data = chunk;
    at = end + (size & 1);
  }
  if (fmt.isNull() || data.isNull()) return {};
  QByteArray out("RIFF");
  append_le32(out, 0);
  out.append("WAVE");
  for (const auto& [id, chunk] : {std::pair{"fmt ", fmt}, {"fact", fact}, {"data", data}}) {
    if (chunk.isNull()) continue;
    out.append(id);
    append_le32(out, quint32(chunk.size()));
    out.append(chunk);
    if (chunk.size() & 1) out.append('\0');
  }
  const quint32 riff = quint32(out.size() - 8);
  for (int i = 0; i < 4; ++i) out[4 + i] = char((riff >> (8 * i)) & 0xFF);
  return out;
}

// Where the bytes after an ID3v2 tag at the start begin: 0 without a tag, -1 for a tag whose size
// is damaged or runs past the end.
qint64 id3_end(const QByteArray& bytes) {
  if (bytes.size() < 10 || !bytes.startsWith("ID3")) return 0;
  qint64 size = 0;
  for (int i = 6; i < 10; ++i) {
    if (uchar(bytes[i]) & 0x80) return -1;
    size = size << 7 | uchar(bytes[i]);
  }
  const qint64 end = 10 + size + ((uchar(bytes[5]) & 0x10) ? 10 : 0);
  return end <= bytes.size() ? end : -1;
}

// What libsndfile may see. Sounds are WAV or MP3, and the parsers of its other formats never see
// outside bytes: a WAV file (also behind an ID3 tag, which is dropped) goes as its essentials, an
// MPEG audio stream from its first frame header (after the tag and any zero padding); else nothing.
QByteArray sound_for_libsndfile(const QByteArray& bytes) {
  const qint64 tag = id3_end(bytes);
  if (tag < 0) return {};
  if (bytes.mid(tag, 4) == "RIFF") return wav_essentials(tag ? bytes.mid(tag) : bytes);
  qint64 at = tag;
  while (at < bytes.size() && bytes[at] == '\0') ++at;
  const bool mpeg =
      at + 1 < bytes.size() && uchar(bytes[at]) == 0xFF && (uchar(bytes[at + 1]) & 0xE0) == 0xE0;
  // From the frame on: libsndfile would look behind the tag on its own, and find other things.
  return mpeg ? bytes.mid(at) : QByteArray();
}

}  // namespace

SoundFileReader::SoundFileReader(const QByteArray& bytes) : _bytes(sound_for_libsndfile(bytes)) {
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
