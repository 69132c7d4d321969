#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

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

  // A zlib stream of raw (for writers and test fixtures); empty only when zlib fails.
  static QByteArray deflate(const QByteArray& raw, int level = 6);
};
