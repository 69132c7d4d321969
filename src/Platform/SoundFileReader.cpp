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

// A RIFF WAVE file rebuilt from its "fmt ", "fact" and "data" chunks, in that order; other bytes
// are returned as they are. Empty when a WAV file has no format or no data chunk; a data chunk
// cut short keeps what is there, a chunk running past the end ends the walk.
QByteArray wav_essentials(const QByteArray& bytes) {
  if (bytes.size() < 12 || !bytes.startsWith("RIFF") || bytes.mid(8, 4) != "WAVE") return bytes;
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

// An ID3 tag or an MPEG audio frame header in front.
bool looks_like_mp3(const QByteArray& bytes) {
  return bytes.startsWith("ID3") ||
         (bytes.size() >= 2 && uchar(bytes[0]) == 0xFF && (uchar(bytes[1]) & 0xE0) == 0xE0);
}

}  // namespace

SoundFileReader::SoundFileReader(const QByteArray& bytes) : _bytes(wav_essentials(bytes)) {
  // Sounds are WAV or MP3: the parsers of libsndfile's other formats never see outside bytes.
  if (_bytes.isEmpty() || (!_bytes.startsWith("RIFF") && !looks_like_mp3(_bytes))) return;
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
