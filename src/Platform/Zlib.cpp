/*
 * Inflates zlib data against a length known in advance, either in one call or piece by piece
 * through Stream, and deflates raw bytes. The one-shot path checks sizes first, inflates into a
 * fixed buffer and then probes with one spare byte to tell an exact end from surplus data. Stream
 * keeps the same zlib state between read() calls, and finish() does the probing after the last
 * one. Its first error is kept and makes later calls fail.
 */
#include "Platform/Zlib.h"

#include <zlib.h>

#include <limits>

namespace {

bool _fail(QString* error, const QString& why) {
  if (error) *error = why;
  return false;
}

}  // namespace

// With the ratio of 1032, 10 packed bytes may claim up to 10320 unpacked bytes, and 10321 is
// refused. Empty input can only claim 0.
bool Zlib::is_plausible(qint64 packed_size, qint64 expected_size) {
  if (packed_size < 0 || expected_size < 0) return false;
  // Keeps the product below from overflowing: past this size, the limit would exceed the largest
  // qint64, so any expected size fits.
  if (packed_size > std::numeric_limits<qint64>::max() / MAX_RATIO) return true;
  return expected_size <= packed_size * MAX_RATIO;
}

bool Zlib::inflate_into(const char* data, qint64 size, void* dst, qint64 expected_size, QString* error) {
  if (size < 0 || expected_size < 0 || (size > 0 && !data))
    return _fail(error, QStringLiteral("bad arguments"));
  if (!is_plausible(size, expected_size))
    return _fail(error, QStringLiteral("the stream is too short for %1 bytes").arg(expected_size));
  // One call of zlib counts in 32 bits; no single image of ours comes near that.
  constexpr qint64 max_len = std::numeric_limits<uInt>::max();
  if (size > max_len || expected_size > max_len)
    return _fail(error, QStringLiteral("the stream is too large"));
  z_stream stream{};
  if (inflateInit(&stream) != Z_OK) return _fail(error, QStringLiteral("zlib could not start"));
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data));
  stream.avail_in = uInt(size);
  stream.next_out = static_cast<Bytef*>(dst);
  stream.avail_out = uInt(expected_size);
  // Output room is exactly expected_size, so zlib cannot write past dst whatever the stream holds.
  int status = inflate(&stream, Z_FINISH);
  QString why;
  if (status == Z_STREAM_END) {
    if (stream.avail_out != 0)
      why = QStringLiteral("the stream ends after %1 of %2 bytes")
                .arg(expected_size - stream.avail_out)
                .arg(expected_size);
  } else if ((status == Z_BUF_ERROR || status == Z_OK) && stream.avail_out == 0) {
    // Every expected byte is there: only the end of the stream (its checksum) may follow.
    Bytef probe = 0;
    // Say 100 bytes are expected and the stream holds 101: the first call fills dst, and byte 101
    // lands here, leaving avail_out at 0. If the byte stays unused, the status tells whether the
    // end was reached.
    stream.next_out = &probe;
    stream.avail_out = 1;
    status = inflate(&stream, Z_FINISH);
    if (stream.avail_out == 0) {
      why = QStringLiteral("the stream holds more than %1 bytes").arg(expected_size);
    } else if (status != Z_STREAM_END) {
      why =
          status == Z_BUF_ERROR
              ? QStringLiteral("the stream is cut off")
              : QStringLiteral("damaged stream: %1").arg(QString::fromLatin1(stream.msg ? stream.msg : "?"));
    }
  } else if (status == Z_BUF_ERROR) {
    why = QStringLiteral("the stream is cut off after %1 of %2 bytes")
              .arg(expected_size - stream.avail_out)
              .arg(expected_size);
  } else {
    why = QStringLiteral("damaged stream: %1").arg(QString::fromLatin1(stream.msg ? stream.msg : "?"));
  }
  // Failures after inflateInit() are gathered in why instead of returning early, so the zlib state
  // is released on each path.
  inflateEnd(&stream);
  return why.isEmpty() ? true : _fail(error, why);
}

std::optional<QByteArray> Zlib::inflate_exact(const char* data, qint64 size, qint64 expected_size,
                                              QString* error) {
  // Tested before the allocation below; inflate_into() tests again because it can be called
  // directly.
  if (expected_size < 0 || !is_plausible(size, expected_size)) {
    _fail(error, QStringLiteral("the stream is too short for %1 bytes").arg(expected_size));
    return std::nullopt;
  }
  QByteArray out(qsizetype(expected_size), Qt::Uninitialized);
  if (!inflate_into(data, size, out.data(), expected_size, error)) return std::nullopt;
  return out;
}

// The input is not copied, so data must outlive the Stream. A null pointer or a negative size
// counts as empty input.
Zlib::Stream::Stream(const char* data, qint64 size)
    : _z(std::make_unique<z_stream_s>()), _data(data), _size(data ? qMax<qint64>(0, size) : 0) {
  *_z = z_stream_s{};
  _started = inflateInit(_z.get()) == Z_OK;
  if (!_started) _error = QStringLiteral("zlib could not start");
}

Zlib::Stream::~Stream() {
  if (_started) inflateEnd(_z.get());
}

void Zlib::Stream::_feed() {
  // zlib counts in 32 bits: a larger input is handed over in pieces.
  if (_z->avail_in > 0 || _fed >= _size) return;
  const qint64 piece = qMin<qint64>(_size - _fed, std::numeric_limits<uInt>::max());
  _z->next_in = reinterpret_cast<Bytef*>(const_cast<char*>(_data + _fed));
  _z->avail_in = uInt(piece);
  _fed += piece;
}

// Loops because one inflate() call may deliver fewer bytes than asked for. An n of 0 succeeds
// without touching the stream, unless an error is already stored.
bool Zlib::Stream::read(void* dst, qint64 n) {
  if (!_error.isEmpty()) return false;
  auto* out = static_cast<Bytef*>(dst);
  while (n > 0) {
    if (_ended) {
      _error = QStringLiteral("the stream ends after %1 bytes").arg(_produced);
      return false;
    }
    _feed();
    const uInt chunk = uInt(qMin<qint64>(n, std::numeric_limits<uInt>::max()));
    _z->next_out = out;
    _z->avail_out = chunk;
    const int status = inflate(_z.get(), Z_NO_FLUSH);
    const uInt done = chunk - _z->avail_out;
    out += done;
    n -= done;
    _produced += done;
    // Reaching the end is no error in itself. If 12 bytes are asked for and the stream holds 10,
    // the next pass finds _ended set and reports the end after 10 bytes.
    if (status == Z_STREAM_END) {
      _ended = true;
    } else if (status == Z_BUF_ERROR || (status == Z_OK && done == 0 && _z->avail_in == 0)) {
      // No progress is possible: the input is used up.
      if (_z->avail_in == 0 && _fed >= _size) {
        _error = QStringLiteral("the stream is cut off after %1 bytes").arg(_produced);
        return false;
      }
    } else if (status != Z_OK) {
      // The text is stored even when true is returned below; that is what makes the next read() or
      // finish() fail.
      _error = QStringLiteral("damaged stream: %1").arg(QString::fromLatin1(_z->msg ? _z->msg : "?"));
      // A bad checksum can show in the call that delivered the last bytes: they are there, and
      // finish() reports the damage.
      return n == 0;
    }
  }
  return true;
}

bool Zlib::Stream::finish() {
  if (!_error.isEmpty()) return false;
  // Only the end of the stream (its checksum) may follow what was read.
  Bytef probe = 0;
  // Skipped when read() already met the end. Otherwise it may take several rounds, since the
  // checksum can lie in a later piece of input.
  while (!_ended) {
    _feed();
    _z->next_out = &probe;
    _z->avail_out = 1;
    const int status = inflate(_z.get(), Z_NO_FLUSH);
    if (_z->avail_out == 0) {
      _error = QStringLiteral("the stream holds more than %1 bytes").arg(_produced);
      return false;
    }
    if (status == Z_STREAM_END) {
      _ended = true;
    } else if (status == Z_BUF_ERROR || (status == Z_OK && _z->avail_in == 0)) {
      if (_z->avail_in == 0 && _fed >= _size) {
        _error = QStringLiteral("the stream is cut off");
        return false;
      }
    } else if (status != Z_OK) {
      _error = QStringLiteral("damaged stream: %1").arg(QString::fromLatin1(_z->msg ? _z->msg : "?"));
      return false;
    }
  }
  return true;
}

QByteArray Zlib::deflate(const QByteArray& raw, int level) {
  // The bound is the worst-case packed size; compress2() replaces it with the real one, to which
  // the array is then cut.
  uLongf bound = compressBound(uLong(raw.size()));
  QByteArray out(qsizetype(bound), Qt::Uninitialized);
  if (compress2(reinterpret_cast<Bytef*>(out.data()), &bound, reinterpret_cast<const Bytef*>(raw.constData()),
                uLong(raw.size()), level) != Z_OK)
    return {};
  out.resize(qsizetype(bound));
  return out;
}
