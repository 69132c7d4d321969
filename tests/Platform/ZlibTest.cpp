/*
 * Checks that deflated data comes back byte for byte and that a wrong length, a cut or damage is
 * refused with a message. The one-shot calls and the row-by-row stream face nearly the same bad
 * inputs, so both paths are held to the same rules. Good inputs come from a fixed-seed generator,
 * and damaged ones are made by flipping bits in a good stream.
 */
#include <gtest/gtest.h>

#include <QRandomGenerator>

#include "Platform/Zlib.h"

namespace {

// The seed is fixed, so a given size yields the same bytes on each call. In each run of 97 bytes
// the first 60 are 7 and the other 37 are random.
QByteArray _sample(qsizetype size) {
  QByteArray out(size, Qt::Uninitialized);
  QRandomGenerator rng(3);
  // Runs with noise, so the stream is neither trivial nor incompressible.
  for (qsizetype i = 0; i < size; ++i) out[i] = char(i % 97 < 60 ? 7 : rng.bounded(256));
  return out;
}

// The stream with the bits of `mask` flipped in the byte at `at`: damaged data or checksum.
QByteArray _flipped(QByteArray stream, qsizetype at, char mask) {
  // The parameter is a copy, so the caller's stream stays intact and can be damaged again in
  // another way.
  stream[at] = char(stream[at] ^ mask);
  return stream;
}

TEST(ZlibTest, InflatesExactlyTheStatedLength) {
  // A zlib stream of no data still has a header and a checksum, so zero is an ordinary length
  // here.
  for (qsizetype n : {qsizetype(0), qsizetype(1), qsizetype(4096), qsizetype(300000)}) {
    const QByteArray raw = _sample(n);
    const auto out = Zlib::inflate_exact(Zlib::deflate(raw), n);
    ASSERT_TRUE(out.has_value()) << n;
    EXPECT_EQ(*out, raw);
  }
}

TEST(ZlibTest, RefusesStreamsOfAnotherLengthOrDamaged) {
  const QByteArray raw = _sample(5000);
  const QByteArray packed = Zlib::deflate(raw);
  const QByteArray flipped = _flipped(packed, packed.size() / 2, 0x55);
  // A zlib stream ends with its Adler-32 checksum, so the data before it is untouched and only the
  // final comparison can fail.
  const QByteArray bad_checksum = _flipped(packed, packed.size() - 1, 1);
  struct Case {
    const char* name;
    QByteArray stream;
    qint64 expected;
  } cases[] = {
      {"longer than stated", packed, 4999},
      {"shorter than stated", packed, 5001},
      {"cut in the data", packed.left(packed.size() / 2), 5000},
      {"cut before the checksum", packed.left(packed.size() - 2), 5000},
      {"bad checksum", bad_checksum, 5000},
      {"damaged data", flipped, 5000},
      {"not zlib", QByteArray("hello world, not a stream"), 10},
      {"empty input", QByteArray(), 1},
      {"negative size", packed, -1},
      // More than deflate can ever pack into so few bytes: refused before allocating.
      {"impossible ratio", packed.left(8), qint64(8) * Zlib::MAX_RATIO + 1},
  };
  for (const Case& c : cases) {
    QString error;
    EXPECT_FALSE(Zlib::inflate_exact(c.stream, c.expected, &error).has_value()) << c.name;
    EXPECT_FALSE(error.isEmpty()) << c.name;
  }
}

TEST(ZlibTest, IgnoresBytesAfterTheStreamAndWritesInPlace) {
  const QByteArray raw = _sample(777);
  const QByteArray padded = Zlib::deflate(raw) + QByteArray(16, '\xAB');
  QByteArray dst(777, '\0');
  ASSERT_TRUE(Zlib::inflate_into(padded.constData(), padded.size(), dst.data(), dst.size()));
  EXPECT_EQ(dst, raw);
}

// Reads `expected` bytes in rows of `row` and checks the end; the first failure's reason, or empty.
QString _stream_in_rows(const QByteArray& packed, qint64 expected, qint64 row, QByteArray* out) {
  Zlib::Stream stream(packed.constData(), packed.size());
  // Sizes the buffer and zeroes it, so a caller can compare the good prefix even after a failed
  // read; samples start with 7, so unwritten zeros cannot pass for data.
  out->fill('\0', qsizetype(expected));
  for (qint64 at = 0; at < expected; at += row) {
    // The last row may be short: 5000 bytes in rows of 64 end with a read of 8 at offset 4992.
    if (!stream.read(out->data() + at, qMin(row, expected - at))) {
      EXPECT_LE(stream.produced(), expected);
      return stream.error();
    }
  }
  // The rows can all succeed while the stream still holds more data, as when 4999 of 5000 bytes
  // are read, so the end is checked separately.
  return stream.finish() ? QString() : stream.error();
}

TEST(ZlibTest, StreamsInflateRowByRowWithTheSameChecks) {
  const QByteArray raw = _sample(5000);
  const QByteArray packed = Zlib::deflate(raw);
  for (qint64 row : {qint64(1), qint64(100), qint64(4999), qint64(5000)}) {
    QByteArray out;
    EXPECT_EQ(_stream_in_rows(packed + "trailing", 5000, row, &out), QString()) << row;
    EXPECT_EQ(out, raw) << row;
  }
  const QByteArray flipped = _flipped(packed, packed.size() / 2, 0x55);
  const QByteArray bad_checksum = _flipped(packed, packed.size() - 1, 1);
  struct Case {
    const char* name;
    QByteArray stream;
    qint64 expected;
    qint64 good_prefix;  // bytes that must have come out right before the failure
  } cases[] = {
      {"longer than read", packed, 4999, 4999},
      {"shorter than read", packed, 5001, 5000},
      {"cut in the data", packed.left(packed.size() / 2), 5000, 0},
      {"cut before the checksum", packed.left(packed.size() - 2), 5000, 5000},
      {"bad checksum", bad_checksum, 5000, 5000},
      {"damaged data", flipped, 5000, 0},
      {"not zlib", QByteArray("hello world, not a stream"), 10, 0},
      {"empty input", QByteArray(), 1, 0},
  };
  // With 5001 expected, the last row asks for 9 bytes where 8 are left; those 8 must still be
  // delivered before the read fails.
  for (const Case& c : cases) {
    QByteArray out;
    EXPECT_NE(_stream_in_rows(c.stream, c.expected, 64, &out), QString()) << c.name;
    EXPECT_EQ(out.left(c.good_prefix), raw.left(c.good_prefix)) << c.name;
  }
}

TEST(ZlibTest, PlausibleLengthsFollowTheDeflateBound) {
  // The bound is inclusive: exactly MAX_RATIO times the packed size passes and one byte more does
  // not.
  EXPECT_TRUE(Zlib::is_plausible(10, 10 * Zlib::MAX_RATIO));
  EXPECT_FALSE(Zlib::is_plausible(10, 10 * Zlib::MAX_RATIO + 1));
  EXPECT_FALSE(Zlib::is_plausible(-1, 0));
  // The real bound holds: a long run of one byte still inflates.
  const QByteArray zeros(1 << 20, '\0');
  const QByteArray packed = Zlib::deflate(zeros, 9);
  EXPECT_TRUE(Zlib::is_plausible(packed.size(), zeros.size()));
  EXPECT_TRUE(Zlib::inflate_exact(packed, zeros.size()).has_value());
}

}  // namespace
