#pragma once

#include <QByteArray>
#include <QString>
#include <memory>
#include <optional>

struct z_stream_s;

// zlib streams of untrusted files whose unpacked length the file states elsewhere. Inflating
// allocates exactly the expected length, never more, and succeeds only when the stream ends
// (checksum included) with exactly that many bytes: a stream that stops short, carries on past
// it or is damaged fails with a reason. Bytes after the end of the stream are ignored.
class Zlib {
 public:
  // Deflate cannot expand better than this, so a larger claim is a lie of the file and is
  // refused before anything is allocated.
  static constexpr qint64 MAX_RATIO = 1032;

  static bool is_plausible(qint64 packed_size, qint64 expected_size);

  static std::optional<QByteArray> inflate_exact(const char* data, qint64 size, qint64 expected_size,
                                                 QString* error = nullptr);
  static std::optional<QByteArray> inflate_exact(const QByteArray& packed, qint64 expected_size,
                                                 QString* error = nullptr) {
    return inflate_exact(packed.constData(), packed.size(), expected_size, error);
  }
  // Into dst, which holds expected_size bytes; on failure dst may be partly written.
  static bool inflate_into(const char* data, qint64 size, void* dst, qint64 expected_size,
                           QString* error = nullptr);

  // One stream inflated piece by piece into the caller's buffers, for readers that take it a row at
  // a time and never hold it unpacked whole.
  class Stream {
   public:
    Stream(const char* data, qint64 size);
    ~Stream();
    Stream(const Stream&) = delete;
    Stream& operator=(const Stream&) = delete;
    // Exactly n bytes into dst; false when the stream ends early or is damaged (error() says why).
    // What was unpacked before the failure is in dst; produced() counts it. A damage found just
    // after the n bytes (a bad checksum) still gives true here and fails finish().
    bool read(void* dst, qint64 n);
    // True when the stream ends here, checksum included; false when it holds more or is damaged.
    bool finish();
    const QString& error() const { return _error; }
    qint64 produced() const { return _produced; }

   private:
    void _feed();
    std::unique_ptr<z_stream_s> _z;
    const char* _data;
    qint64 _size, _fed = 0, _produced = 0;
    bool _started = false, _ended = false;
    QString _error;
  };

  // A zlib stream of raw (for writers and test fixtures); empty only when zlib fails.
  static QByteArray deflate(const QByteArray& raw, int level = 6);
};
