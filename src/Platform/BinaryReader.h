#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

// A bounded reader over bytes from an untrusted file, for chunked formats.
//
// Errors are sticky: a read, seek or skip past the end (or with a negative size) marks the
// reader failed; from then on every read returns zero or empty and leaves the position as it
// was. Read a whole header, then check ok() once. Nothing is ever read outside the data, and
// nothing is allocated beyond what the data holds.
//
// The reader shares the QByteArray (implicitly); to read foreign memory without copying pass
// QByteArray::fromRawData and keep the memory alive while readers exist.
class BinaryReader {
 public:
  enum class Endian { LITTLE, BIG };

  BinaryReader() = default;
  explicit BinaryReader(const QByteArray& data, Endian endian = Endian::LITTLE);

  bool ok() const { return _ok; }
  Endian endian() const { return _endian; }
  void set_endian(Endian endian) { _endian = endian; }

  qint64 size() const { return _size; }
  qint64 position() const { return _pos; }
  qint64 remaining() const { return _size - _pos; }
  bool at_end() const { return _pos >= _size; }

  // Both fail (and keep the position) outside [0, size()] or with a negative count.
  bool seek(qint64 position);
  bool skip(qint64 count);

  quint8 u8();
  quint16 u16();
  quint32 u32();
  quint64 u64();
  qint8 i8();
  qint16 i16();
  qint32 i32();
  qint64 i64();
  float f32();
  double f64();

  QByteArray read_bytes(qint64 length);
  // The next length bytes in place, moving past them: no copy, valid while the data lives.
  // Null (and the reader failed) when they are not there; never null for length 0.
  const char* read_view(qint64 length);
  // Fixed-length UTF-8 text; it ends at the first NUL (the rest is padding).
  QString read_string(qint64 length);
  // UTF-8 text after its byte length as an unsigned integer of prefix_bytes (1, 2, 4 or 8)
  // bytes in the reader's byte order.
  QString read_prefixed_string(int prefix_bytes = 4);

  // A reader over [offset, offset + length) of this one's range (offset from this reader's
  // start), with the same byte order; position unchanged. A range outside, or a failed
  // reader, gives an empty failed reader and leaves this one untouched.
  BinaryReader sub_reader(qint64 offset, qint64 length) const;
  // The next length bytes as a reader, moving past them; fails this reader when they are not there.
  BinaryReader read_sub_reader(qint64 length);

 private:
  bool _take(void* out, qint64 length);
  quint64 _unsigned(int bytes);

  QByteArray _data;
  qint64 _start = 0;  // this reader's range within _data
  qint64 _size = 0;
  qint64 _pos = 0;
  Endian _endian = Endian::LITTLE;
  bool _ok = true;
};
