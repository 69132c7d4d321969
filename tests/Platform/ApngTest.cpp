#include <gtest/gtest.h>
#include <zlib.h>

#include <QBuffer>
#include <QImageReader>
#include <QRandomGenerator>

#include "Platform/Apng.h"

namespace {

QImage _frame(int w, int h, quint32 seed) {
  QImage image(w, h, QImage::Format_RGBA8888);
  QRandomGenerator rng(seed);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w * 4; ++x)
      image.scanLine(y)[x] = uchar(rng.bounded(4) == 0 ? rng.bounded(256) : x * y + seed);
  return image;
}

QByteArray _write(const QList<QImage>& frames, const QVector<double>& durations, int loop = 0) {
  QBuffer buffer;
  buffer.open(QIODevice::WriteOnly);
  ApngWriter writer(&buffer, frames.first().width(), frames.first().height(), int(frames.size()), loop);
  for (int i = 0; i < frames.size(); ++i) EXPECT_TRUE(writer.add_frame(frames[i], durations[i]));
  EXPECT_TRUE(writer.finish()) << writer.error().toStdString();
  return buffer.data();
}

// Rewrites a chunk's CRC after a test has changed its bytes, so only the change itself is judged.
void _fix_crc(QByteArray& png, qsizetype chunk_at) {
  const auto* p = reinterpret_cast<const uchar*>(png.constData()) + chunk_at;
  const quint32 length = (quint32(p[0]) << 24) | (p[1] << 16) | (p[2] << 8) | p[3];
  const quint32 crc = quint32(crc32(0, p + 4, 4 + length));
  for (int i = 0; i < 4; ++i) png[chunk_at + 8 + length + i] = char(crc >> (24 - 8 * i));
}

QByteArray _chunk(const char* type, const QByteArray& data) {
  QByteArray out;
  for (int i = 0; i < 4; ++i) out.append(char(quint32(data.size()) >> (24 - 8 * i)));
  out.append(type, 4).append(data);
  const quint32 crc = quint32(crc32(crc32(0, reinterpret_cast<const Bytef*>(type), 4),
                                    reinterpret_cast<const Bytef*>(data.constData()), uInt(data.size())));
  for (int i = 0; i < 4; ++i) out.append(char(crc >> (24 - 8 * i)));
  return out;
}

QByteArray _be32s(std::initializer_list<quint32> values) {
  QByteArray out;
  for (quint32 v : values)
    for (int i = 0; i < 4; ++i) out.append(char(v >> (24 - 8 * i)));
  return out;
}

// Unfiltered rows of one RGBA colour, deflated.
QByteArray _solid(int w, int h, QRgb c) {
  QByteArray raw;
  for (int y = 0; y < h; ++y) {
    raw.append('\0');
    for (int x = 0; x < w; ++x)
      raw.append(char(qRed(c))).append(char(qGreen(c))).append(char(qBlue(c))).append(char(qAlpha(c)));
  }
  QByteArray packed(qsizetype(compressBound(uLong(raw.size()))), '\0');
  uLongf size = uLongf(packed.size());
  compress(reinterpret_cast<Bytef*>(packed.data()), &size, reinterpret_cast<const Bytef*>(raw.constData()),
           uLong(raw.size()));
  packed.resize(qsizetype(size));
  return packed;
}

QByteArray _fctl(quint32 seq, int w, int h, int x, int y, char dispose, char blend) {
  return _chunk("fcTL", _be32s({seq, quint32(w), quint32(h), quint32(x), quint32(y)}) +
                            QByteArray("\0\x01\0\x0a", 4) + QByteArray(1, dispose) + QByteArray(1, blend));
}

QRgb _at(const QImage& image, int x, int y) {
  const uchar* p = image.constScanLine(y) + x * 4;
  return qRgba(p[0], p[1], p[2], p[3]);
}

}  // namespace

TEST(Apng, ReaderComposesDisposalAndBlending) {
  // Frame 0 fills red; frame 1 blends half-clear blue over (1, 0) and is undone afterwards (dispose
  // previous); frame 2 replaces (0, 1) and clears its rectangle afterwards (dispose background); frame 3 adds
  // (2, 1).
  const QByteArray png =
      QByteArray("\x89PNG\r\n\x1a\n", 8) + _chunk("IHDR", _be32s({3, 2}) + QByteArray("\x08\x06\0\0\0", 5)) +
      _chunk("acTL", _be32s({4, 0})) + _fctl(0, 3, 2, 0, 0, 0, 0) +
      _chunk("IDAT", _solid(3, 2, qRgb(255, 0, 0))) + _fctl(1, 1, 1, 1, 0, 2, 1) +
      _chunk("fdAT", _be32s({2}) + _solid(1, 1, qRgba(0, 0, 255, 128))) + _fctl(3, 1, 1, 0, 1, 1, 0) +
      _chunk("fdAT", _be32s({4}) + _solid(1, 1, qRgba(0, 255, 0, 10))) + _fctl(5, 1, 1, 2, 1, 0, 1) +
      _chunk("fdAT", _be32s({6}) + _solid(1, 1, qRgb(1, 2, 3))) + _chunk("IEND", QByteArray());
  QString error;
  const auto read = ApngReader::read(png, &error);
  ASSERT_TRUE(read) << error.toStdString();
  ASSERT_EQ(read->frames.size(), 4);
  EXPECT_EQ(read->frames[0].delay_num, 1);
  EXPECT_EQ(read->frames[0].delay_den, 10);
  const QRgb red = qRgb(255, 0, 0);
  struct Expect {
    int frame, x, y;
    QRgb colour;
  };
  const Expect cases[] = {
      {0, 1, 0, red},
      {1, 1, 0, qRgba(127, 0, 128, 255)},  // half blue over red
      {1, 0, 0, red},
      {2, 1, 0, red},                   // frame 1 undone
      {2, 0, 1, qRgba(0, 255, 0, 10)},  // replaced, not blended
      {3, 0, 1, qRgba(0, 0, 0, 0)},     // cleared after frame 2
      {3, 2, 1, qRgb(1, 2, 3)},
      {3, 2, 0, red},
  };
  for (const Expect& e : cases)
    EXPECT_EQ(_at(read->frames[e.frame].image, e.x, e.y), e.colour) << e.frame << " " << e.x << "," << e.y;
}

TEST(Apng, FramesDelaysAndAlphaRoundTripExactly) {
  QImage clear(5, 3, QImage::Format_RGBA8888);
  clear.fill(Qt::transparent);
  const QList<QImage> frames = {_frame(5, 3, 1), clear, _frame(5, 3, 2), _frame(5, 3, 3)};
  const QByteArray png = _write(frames, {1.0 / 6, 1.0 / 6, 1.0 / 6, 70.0}, 2);
  QString error;
  const auto read = ApngReader::read(png, &error);
  ASSERT_TRUE(read) << error.toStdString();
  EXPECT_EQ(read->size, QSize(5, 3));
  EXPECT_EQ(read->loop_count, 2);
  ASSERT_EQ(read->frames.size(), 4);
  // Milliseconds with the remainder carried; a delay beyond 65.535 s moves to hundredths.
  const int nums[] = {167, 166, 167, 7000}, dens[] = {1000, 1000, 1000, 100};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(read->frames[i].image, frames[i]) << "frame " << i;
    EXPECT_EQ(read->frames[i].delay_num, nums[i]) << "frame " << i;
    EXPECT_EQ(read->frames[i].delay_den, dens[i]) << "frame " << i;
  }
  // The first frame is the plain image for readers that know no animation.
  QBuffer buffer;
  buffer.setData(png);
  QImageReader plain(&buffer, "png");
  EXPECT_EQ(plain.read().convertToFormat(QImage::Format_RGBA8888), frames[0]);
}

TEST(Apng, WriterRefusesWrongFramesAndClosedOutputs) {
  QBuffer buffer;
  buffer.open(QIODevice::WriteOnly);
  {
    ApngWriter writer(&buffer, 5, 3, 2);
    EXPECT_FALSE(writer.add_frame(_frame(4, 3, 1), 0.1));  // another size
    EXPECT_FALSE(writer.error().isEmpty());
  }
  {
    ApngWriter writer(&buffer, 5, 3, 2);
    EXPECT_TRUE(writer.add_frame(_frame(5, 3, 1), 0.1));
    EXPECT_FALSE(writer.finish());  // one frame short of the announced two
  }
  QBuffer closed;
  ApngWriter writer(&closed, 5, 3, 1);
  EXPECT_FALSE(writer.add_frame(_frame(5, 3, 1), 0.1));
}

TEST(Apng, DamagedInputFailsCleanly) {
  const QByteArray good = _write({_frame(6, 4, 1), _frame(6, 4, 2)}, {0.1, 0.1});
  // Chunk offsets: signature 8, IHDR 25 bytes, acTL 20 bytes, then the first fcTL.
  const qsizetype ihdr = 8, fctl = 8 + 25 + 20;
  QByteArray bad_crc = good;
  bad_crc[ihdr + 9] = char(bad_crc[ihdr + 9] ^ 1);
  QByteArray wide = good;
  wide[ihdr + 8] = char(0x7f);  // width beyond 16384
  _fix_crc(wide, ihdr);
  QByteArray sequence = good;
  sequence[fctl + 11] = char(5);
  _fix_crc(sequence, fctl);
  QByteArray outside = good;
  outside[fctl + 27] = char(1);  // x offset 1 for a frame as wide as the image
  _fix_crc(outside, fctl);
  QByteArray long_chunk = good;
  long_chunk[fctl] = char(0x7f);
  QByteArray palette_type = good;
  palette_type[ihdr + 17] = char(3);
  _fix_crc(palette_type, ihdr);
  const QByteArray cases[] = {
      QByteArray(), good.left(8), good.left(good.size() - 20),          bad_crc, wide, sequence, outside,
      long_chunk,   palette_type, QByteArray(good).replace(1, 3, "GIF")};
  for (const QByteArray& bytes : cases) {
    QString error;
    EXPECT_FALSE(ApngReader::read(bytes, &error)) << bytes.size();
    EXPECT_FALSE(error.isEmpty());
  }
}

TEST(Apng, InflateTakesExactlyTheFrameSize) {
  // An IDAT that inflates to one byte more than the image needs is damage, not a frame.
  QByteArray raw(3 * (1 + 2 * 4) + 1, '\0');
  QByteArray packed(qsizetype(compressBound(uLong(raw.size()))), '\0');
  uLongf size = uLongf(packed.size());
  compress(reinterpret_cast<Bytef*>(packed.data()), &size, reinterpret_cast<const Bytef*>(raw.constData()),
           uLong(raw.size()));
  packed.resize(qsizetype(size));

  const QByteArray header("\0\0\0\x02\0\0\0\x03\x08\x06\0\0\0", 13);
  const QByteArray png = QByteArray("\x89PNG\r\n\x1a\n", 8) + _chunk("IHDR", header) +
                         _chunk("IDAT", packed) + _chunk("IEND", QByteArray());
  EXPECT_FALSE(ApngReader::read(png));
  raw.chop(1);
  size = uLongf(compressBound(uLong(raw.size())));
  packed.resize(qsizetype(size));
  compress(reinterpret_cast<Bytef*>(packed.data()), &size, reinterpret_cast<const Bytef*>(raw.constData()),
           uLong(raw.size()));
  packed.resize(qsizetype(size));
  const auto read = ApngReader::read(QByteArray("\x89PNG\r\n\x1a\n", 8) + _chunk("IHDR", header) +
                                     _chunk("IDAT", packed) + _chunk("IEND", QByteArray()));
  ASSERT_TRUE(read);
  EXPECT_EQ(read->frames.size(), 1);
}
