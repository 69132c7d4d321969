/*
 * Packs byte arrays into zstd frames and unpacks them against a size the caller already knows.
 * Decompression succeeds only if the input is one whole frame that yields exactly that many bytes;
 * these tests hold both the allocating form and the form writing into a caller's buffer to that.
 * Inputs range from empty to noise, and the failing ones are cut, extended, damaged or asked for
 * with the wrong size.
 */
#include <gtest/gtest.h>
#include <zstd.h>

#include <QRandomGenerator>

#include "Platform/Compression.h"

namespace {

// The fixed seed gives the same bytes on every run, so a failure can be repeated. Random bytes
// have next to nothing to compress, which makes them the opposite of the flat pictures below.
QByteArray _noise(qsizetype size, quint32 seed) {
  QByteArray out(size, Qt::Uninitialized);
  QRandomGenerator rng(seed);
  for (qsizetype i = 0; i < size; ++i) out[i] = char(rng.bounded(256));
  return out;
}

// Flat runs with a few stray pixels, like a pixel-art cel.
QByteArray _pixel_art(int side) {
  // Four bytes per pixel; widening the side first keeps the product out of int arithmetic.
  QByteArray out(qsizetype(side) * side * 4, '\0');
  QRandomGenerator rng(7);
  for (int y = 0; y < side; ++y)
    for (int x = 0; x < side; ++x) {
      char* p = out.data() + (qsizetype(y) * side + x) * 4;
      // About one pixel in fifty gets a random red value, so the runs are broken now and then and
      // the rows are not all alike.
      const bool stray = rng.bounded(50) == 0;
      p[0] = char(stray ? rng.bounded(256) : (x < side / 2 ? 200 : 30));
      p[1] = char(y < side / 3 ? 90 : 160);
      p[2] = 40;
      p[3] = char(255);
    }
  return out;
}

// A frame that does not record its length, as another zstd writer may produce.
QByteArray _frame_without_size(const QByteArray& raw) {
  ZSTD_CCtx* ctx = ZSTD_createCCtx();
  // With this flag off, the frame header omits the content size, so a reader cannot compare sizes
  // before it decodes.
  ZSTD_CCtx_setParameter(ctx, ZSTD_c_contentSizeFlag, 0);
  QByteArray out(qsizetype(ZSTD_compressBound(size_t(raw.size()))), Qt::Uninitialized);
  ZSTD_outBuffer ob{out.data(), size_t(out.size()), 0};
  ZSTD_inBuffer ib{raw.constData(), size_t(raw.size()), 0};
  // The buffer has the size of zstd's worst-case bound, so a single call with the end directive
  // can finish the frame.
  ZSTD_compressStream2(ctx, &ob, &ib, ZSTD_e_end);
  ZSTD_freeCCtx(ctx);
  // The buffer was allocated for the worst case; the position tells how many bytes were really
  // written.
  out.truncate(qsizetype(ob.pos));
  return out;
}

}  // namespace

TEST(Compression, RoundTripRestoresExactBytes) {
  const struct Case {
    const char* what;
    QByteArray raw;
  } cases[] = {
      {"empty", QByteArray()},
      {"one byte", QByteArray(1, 'x')},
      {"transparent 64x64", QByteArray(64 * 64 * 4, '\0')},
      {"noise", _noise(100000, 3)},
      {"pixel art 128x128", _pixel_art(128)},
  };
  for (const Case& c : cases) {
    const QByteArray packed = Compression::compress(c.raw);
    // Even empty input gives a frame with some bytes in it, which keeps a stored empty array apart
    // from no data.
    ASSERT_FALSE(packed.isEmpty()) << c.what;
    const auto back = Compression::decompress(packed, c.raw.size());
    ASSERT_TRUE(back.has_value()) << c.what;
    EXPECT_EQ(*back, c.raw) << c.what;

    // The question marks are there so that bytes left unwritten show up in the comparison.
    QByteArray into(c.raw.size(), '?');
    EXPECT_TRUE(Compression::decompress_into(packed, into.data(), into.size())) << c.what;
    EXPECT_EQ(into, c.raw) << c.what;
  }
  // Flat content must actually shrink; that is the point of storing snapshots compressed.
  EXPECT_LT(Compression::compress(_pixel_art(128)).size(), 128 * 128 * 4 / 8);
}

TEST(Compression, BadInputFailsCleanly) {
  const QByteArray raw = _pixel_art(32);
  const QByteArray packed = Compression::compress(raw);
  const QByteArray unsized = _frame_without_size(raw);
  // This proves that the frame without a size is readable when the right length is given, so the
  // two unsized cases below fail because of the length alone.
  ASSERT_EQ(*Compression::decompress(unsized, raw.size()), raw);

  const struct Case {
    const char* what;
    QByteArray packed;
    // The size is part of the contract: two joined frames are refused even when the sum of their
    // contents is asked for, and being off by one byte either way fails. Empty input is refused
    // for size 0 too, because it holds no frame.
    qsizetype expected;
  } cases[] = {
      {"nothing", QByteArray(), 0},
      {"not zstd", QByteArray("definitely not a frame"), 22},
      {"truncated", packed.left(packed.size() / 2), raw.size()},
      {"trailing bytes", packed + QByteArray(8, '\0'), raw.size()},
      {"two frames", packed + packed, raw.size() * 2},
      {"claims more than expected", packed, raw.size() - 1},
      {"claims less than expected", packed, raw.size() + 1},
      {"negative size", packed, -1},
      {"unsized frame holding more", unsized, raw.size() - 4},
      {"unsized frame holding less", unsized, raw.size() + 4},
  };
  for (const Case& c : cases) {
    EXPECT_FALSE(Compression::decompress(c.packed, c.expected).has_value()) << c.what;
    // Sized to what was asked, so a frame that holds more must not write past it (ASan checks).
    QByteArray dst(std::max<qsizetype>(c.expected, 0), '\0');
    // The buffer is clamped to zero bytes for the negative case, but the call still receives -1
    // and must reject it.
    EXPECT_FALSE(Compression::decompress_into(c.packed, dst.data(), c.expected)) << c.what;
  }
}

TEST(Compression, EveryFlippedByteIsDetected) {
  // The noise is hard to compress and is likely to end up in the frame nearly as it is. A changed
  // byte there can still decode to the right length, so a length check alone would not notice it.
  const QByteArray raw = _pixel_art(16) + _noise(512, 9);
  const QByteArray packed = Compression::compress(raw);
  for (qsizetype i = 0; i < packed.size(); ++i) {
    QByteArray damaged = packed;
    // XOR with a non-zero value changes every byte it touches, so no round of the loop tests an
    // undamaged frame. The write detaches the copy and leaves the packed original as it was.
    damaged[i] = char(damaged[i] ^ 0x5a);
    EXPECT_FALSE(Compression::decompress(damaged, raw.size()).has_value()) << "byte " << i;
  }
}
