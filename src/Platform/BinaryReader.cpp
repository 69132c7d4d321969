/*
 * Reads numbers, text and nested ranges from a byte array, checking each length against the bytes
 * left before touching the data. Numbers go through _unsigned and _take; the byte, view and
 * sub-reader calls make the same check themselves. Positions count from this reader's own start,
 * so data is addressed at _start + _pos. A sub-reader has its own position and failure flag, so an
 * error inside it does not mark its parent.
 */
#include "Platform/BinaryReader.h"

#include <bit>
#include <cstring>

BinaryReader::BinaryReader(const QByteArray& data, Endian endian)
    : _data(data), _size(data.size()), _endian(endian) {}

bool BinaryReader::seek(qint64 position) {
  // The end itself is a valid position; it leaves nothing remaining.
  if (!_ok || position < 0 || position > _size) return _ok = false;
  _pos = position;
  return true;
}

bool BinaryReader::skip(qint64 count) {
  // Compared with remaining() because _pos + count could overflow for a huge count.
  if (!_ok || count < 0 || count > remaining()) return _ok = false;
  _pos += count;
  return true;
}

bool BinaryReader::_take(void* out, qint64 length) {
  if (!_ok || length < 0 || length > remaining()) {
    _ok = false;
    std::memset(out, 0, size_t(length > 0 && length <= 8 ? length : 0));
    return false;
  }
  std::memcpy(out, _data.constData() + _start + _pos, size_t(length));
  _pos += length;
  return true;
}

quint64 BinaryReader::_unsigned(int bytes) {
  unsigned char b[8] = {};
  if (!_take(b, bytes)) return 0;
  quint64 v = 0;
  if (_endian == Endian::LITTLE) {
    // Shifting from the highest byte down makes the result independent of the host's byte order:
    // bytes 34 12 give 0x12, then 0x1234, while the big-endian loop gives 0x3412.
    for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | b[i];
  } else {
    for (int i = 0; i < bytes; ++i) v = (v << 8) | b[i];
  }
  return v;
}

quint8 BinaryReader::u8() { return quint8(_unsigned(1)); }
quint16 BinaryReader::u16() { return quint16(_unsigned(2)); }
quint32 BinaryReader::u32() { return quint32(_unsigned(4)); }
quint64 BinaryReader::u64() { return _unsigned(8); }
qint8 BinaryReader::i8() { return qint8(u8()); }
qint16 BinaryReader::i16() { return qint16(u16()); }
qint32 BinaryReader::i32() { return qint32(u32()); }
qint64 BinaryReader::i64() { return qint64(u64()); }
// The bits are reinterpreted, not converted: 0x3F800000 becomes 1.0.
float BinaryReader::f32() { return std::bit_cast<float>(u32()); }
double BinaryReader::f64() { return std::bit_cast<double>(u64()); }

QByteArray BinaryReader::read_bytes(qint64 length) {
  // Checked before allocating, so a bogus length from the file costs nothing.
  if (!_ok || length < 0 || length > remaining()) {
    _ok = false;
    return {};
  }
  QByteArray out(_data.constData() + _start + _pos, qsizetype(length));
  _pos += length;
  return out;
}

const char* BinaryReader::read_view(qint64 length) {
  if (!_ok || length < 0 || length > remaining()) {
    _ok = false;
    return nullptr;
  }
  const char* at = _data.constData() + _start + _pos;
  _pos += length;
  return at;
}

QString BinaryReader::read_string(qint64 length) {
  const QByteArray bytes = read_bytes(length);
  const qsizetype nul = bytes.indexOf('\0');
  return QString::fromUtf8(nul < 0 ? bytes : bytes.left(nul));
}

QString BinaryReader::read_prefixed_string(int prefix_bytes) {
  if (prefix_bytes != 1 && prefix_bytes != 2 && prefix_bytes != 4 && prefix_bytes != 8) {
    _ok = false;
    return {};
  }
  const quint64 length = _unsigned(prefix_bytes);
  // Compared as unsigned before the cast below: an 8-byte prefix of 2^63 or more would turn
  // negative as qint64.
  if (!_ok || length > quint64(remaining())) {
    _ok = false;
    return {};
  }
  return QString::fromUtf8(read_bytes(qint64(length)));
}

BinaryReader BinaryReader::sub_reader(qint64 offset, qint64 length) const {
  BinaryReader sub;
  sub._endian = _endian;
  if (!_ok || offset < 0 || length < 0 || offset > _size || length > _size - offset) {
    sub._ok = false;
    return sub;
  }
  sub._data = _data;
  // Starts add up through nesting: offset 10 in a reader that starts at 100 begins at byte 110 of
  // the shared array.
  sub._start = _start + offset;
  sub._size = length;
  return sub;
}

BinaryReader BinaryReader::read_sub_reader(qint64 length) {
  if (!_ok || length < 0 || length > remaining()) {
    _ok = false;
    BinaryReader failed;
    failed._endian = _endian;
    failed._ok = false;
    return failed;
  }
  // The range was checked above, so this cannot fail; it has to be taken before _pos moves past
  // it.
  BinaryReader sub = sub_reader(_pos, length);
  _pos += length;
  return sub;
}
