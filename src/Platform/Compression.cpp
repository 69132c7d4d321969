#include "Platform/Compression.h"

#include <zstd.h>

#include <QDebug>
#include <limits>
#include <memory>

namespace {

// QByteArray keeps a header and a terminator inside its allocation.
constexpr qsizetype kMaxArray = std::numeric_limits<qsizetype>::max() / 2;

struct CCtxDeleter {
  void operator()(ZSTD_CCtx* c) const { ZSTD_freeCCtx(c); }
};
struct DCtxDeleter {
  void operator()(ZSTD_DCtx* d) const { ZSTD_freeDCtx(d); }
};

// Contexts are reused per thread: creating one per call costs more than compressing a small cel.
ZSTD_CCtx* _cctx() {
  thread_local std::unique_ptr<ZSTD_CCtx, CCtxDeleter> ctx(ZSTD_createCCtx());
  return ctx.get();
}

ZSTD_DCtx* _dctx() {
  thread_local std::unique_ptr<ZSTD_DCtx, DCtxDeleter> ctx(ZSTD_createDCtx());
  return ctx.get();
}

}  // namespace

QByteArray Compression::compress(const QByteArray& raw, int level) {
  return compress(raw.constData(), raw.size(), level);
}

QByteArray Compression::compress(const void* data, qsizetype size, int level) {
  ZSTD_CCtx* ctx = _cctx();
  if (!ctx || size < 0 || (size > 0 && !data)) return {};
  const size_t bound = ZSTD_compressBound(size_t(size));
  if (ZSTD_isError(bound) || bound > size_t(kMaxArray)) return {};
  QByteArray out(qsizetype(bound), Qt::Uninitialized);
  // The checksum makes a damaged buffer fail instead of restoring wrong pixels.
  ZSTD_CCtx_reset(ctx, ZSTD_reset_session_and_parameters);
  ZSTD_CCtx_setParameter(ctx, ZSTD_c_compressionLevel, level);
  ZSTD_CCtx_setParameter(ctx, ZSTD_c_checksumFlag, 1);
  const size_t n = ZSTD_compress2(ctx, out.data(), bound, data, size_t(size));
  if (ZSTD_isError(n)) {
    qWarning("Compression: %s", ZSTD_getErrorName(n));
    return {};
  }
  out.truncate(qsizetype(n));
  return out;
}

bool Compression::decompress_into(const QByteArray& packed, void* dst, qsizetype size) {
  if (size < 0 || packed.isEmpty() || (size > 0 && !dst)) return false;
  // A frame that records its length must record exactly the expected one.
  const unsigned long long claimed = ZSTD_getFrameContentSize(packed.constData(), size_t(packed.size()));
  if (claimed == ZSTD_CONTENTSIZE_ERROR) return false;
  if (claimed != ZSTD_CONTENTSIZE_UNKNOWN && claimed != static_cast<unsigned long long>(size)) return false;
  // One frame, nothing after it.
  const size_t frame = ZSTD_findFrameCompressedSize(packed.constData(), size_t(packed.size()));
  if (ZSTD_isError(frame) || frame != size_t(packed.size())) return false;
  ZSTD_DCtx* ctx = _dctx();
  if (!ctx) return false;
  // zstd never writes past the capacity, so a frame that holds more than it claims fails here.
  const size_t n = ZSTD_decompressDCtx(ctx, dst, size_t(size), packed.constData(), size_t(packed.size()));
  return !ZSTD_isError(n) && n == size_t(size);
}

std::optional<QByteArray> Compression::decompress(const QByteArray& packed, qsizetype expected_size) {
  if (expected_size < 0 || expected_size > kMaxArray || packed.isEmpty()) return std::nullopt;
  // Checked before allocating so that a damaged header costs nothing.
  const unsigned long long claimed = ZSTD_getFrameContentSize(packed.constData(), size_t(packed.size()));
  if (claimed == ZSTD_CONTENTSIZE_ERROR) return std::nullopt;
  if (claimed != ZSTD_CONTENTSIZE_UNKNOWN && claimed != static_cast<unsigned long long>(expected_size))
    return std::nullopt;
  QByteArray out(expected_size, Qt::Uninitialized);
  if (!decompress_into(packed, out.data(), expected_size)) return std::nullopt;
  return out;
}
