#pragma once

#include <QByteArray>
#include <optional>

// Lossless compression of pixel buffers for undo snapshots (zstd at a fast level).
// The raw length is not trusted from the compressed bytes: the caller stores it and passes it
// back, and decompression succeeds only when exactly that many bytes come out.
class Compression {
 public:
  static constexpr int kFastLevel = 1;

  // Returns an empty array only when compression itself failed (out of memory).
  static QByteArray compress(const QByteArray& raw, int level = kFastLevel);
  static QByteArray compress(const void* data, qsizetype size, int level = kFastLevel);

  // Fails (no value) on a damaged buffer (frames carry a checksum), a negative size, or a frame that holds or
  // claims another length than expected_size. Never allocates more than expected_size bytes.
  static std::optional<QByteArray> decompress(const QByteArray& packed, qsizetype expected_size);
  // Writes straight into dst (for example QImage::bits()); dst must hold size bytes. On failure
  // dst may be partly written.
  static bool decompress_into(const QByteArray& packed, void* dst, qsizetype size);
};
