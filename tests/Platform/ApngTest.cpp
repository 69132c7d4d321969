/*
 * Checks the APNG writer and reader against each other, against hand-built files and against Qt's
 * own PNG decoder. The helpers at the top build chunks, deflate pixel rows and repair checksums,
 * so a test can assemble a file byte by byte or damage a good one in exactly one place. Later
 * tests generate still PNGs in the format's many layouts and compare the decoded pixels with Qt's,
 * then read sample files whose expected values are listed in the test. Images are compared as
 * straight RGBA bytes, and random content comes from fixed seeds, so a failure repeats.
 */
#include <gtest/gtest.h>
#include <zlib.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QRandomGenerator>
#include <algorithm>
#include <vector>

#include "Platform/Apng.h"
#include "TestSupport/TestPaths.h"

namespace {

// About a quarter of the bytes are noise and the rest follow x * y + seed, wrapped to a byte; x
// counts bytes, not pixels. With seed 1, byte 3 of row 2 is 7 unless noise replaces it. The same
// seed gives the same image, which lets a test rebuild what it expects.
QImage _frame(int w, int h, quint32 seed) {
  QImage image(w, h, QImage::Format_RGBA8888);
  QRandomGenerator rng(seed);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w * 4; ++x)
      image.scanLine(y)[x] = uchar(rng.bounded(4) == 0 ? rng.bounded(256) : x * y + seed);
  return image;
}

// The size comes from the first frame and the announced count from the list, so frames must not be
// empty and durations, in seconds, needs an entry for each frame.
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
  // A chunk is a 4-byte big-endian length, a 4-byte type, the data and a 4-byte CRC over type and
  // data. The length is taken from the bytes themselves, so it must still be intact when this is
  // called.
  const auto* p = reinterpret_cast<const uchar*>(png.constData()) + chunk_at;
  const quint32 length = (quint32(p[0]) << 24) | (p[1] << 16) | (p[2] << 8) | p[3];
  const quint32 crc = quint32(crc32(0, p + 4, 4 + length));
  // Length and CRC are worked out before the first write, because writing through png[] may detach
  // the array and leave p pointing at the old copy.
  for (int i = 0; i < 4; ++i) png[chunk_at + 8 + length + i] = char(crc >> (24 - 8 * i));
}

// type must hold at least four characters. The length counts the data alone, so an empty chunk
// such as IEND still takes 12 bytes. The CRC is run over the type first and then carried on over
// the data.
QByteArray _chunk(const char* type, const QByteArray& data) {
  QByteArray out;
  for (int i = 0; i < 4; ++i) out.append(char(quint32(data.size()) >> (24 - 8 * i)));
  out.append(type, 4).append(data);
  const quint32 crc = quint32(crc32(crc32(0, reinterpret_cast<const Bytef*>(type), 4),
                                    reinterpret_cast<const Bytef*>(data.constData()), uInt(data.size())));
  for (int i = 0; i < 4; ++i) out.append(char(crc >> (24 - 8 * i)));
  return out;
}

// Big-endian, as PNG stores its integers: 3 becomes 00 00 00 03.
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
    // Each row starts with its filter type; 0 means the bytes follow as they are.
    raw.append('\0');
    for (int x = 0; x < w; ++x)
      raw.append(char(qRed(c))).append(char(qGreen(c))).append(char(qBlue(c))).append(char(qAlpha(c)));
  }
  // compressBound gives the worst-case size, so compress can't run out of room. size goes in as
  // the room available and comes back as the bytes used, hence the resize afterwards.
  QByteArray packed(qsizetype(compressBound(uLong(raw.size()))), '\0');
  uLongf size = uLongf(packed.size());
  compress(reinterpret_cast<Bytef*>(packed.data()), &size, reinterpret_cast<const Bytef*>(raw.constData()),
           uLong(raw.size()));
  packed.resize(qsizetype(size));
  return packed;
}

// The delay is fixed at 1/10 s: numerator 00 01, denominator 00 0A. Dispose is 0 to keep, 1 to
// clear and 2 to restore the previous content; blend is 0 to replace and 1 to draw over. With five
// 32-bit values before them, the data comes to 26 bytes.
QByteArray _fctl(quint32 seq, int w, int h, int x, int y, char dispose, char blend) {
  return _chunk("fcTL", _be32s({seq, quint32(w), quint32(h), quint32(x), quint32(y)}) +
                            QByteArray("\0\x01\0\x0a", 4) + QByteArray(1, dispose) + QByteArray(1, blend));
}

// Reads bytes in R, G, B, A order, so the image must be Format_RGBA8888.
QRgb _at(const QImage& image, int x, int y) {
  const uchar* p = image.constScanLine(y) + x * 4;
  return qRgba(p[0], p[1], p[2], p[3]);
}

}  // namespace

// The fcTL and fdAT chunks share one run of sequence numbers, here 0 to 6 in file order; the first
// frame's IDAT carries none. A step inserted in the middle means renumbering all that follow.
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
  // Alpha 128 over opaque red leaves 255 * 127 / 255 = 127 of red and adds 128 of blue. The points
  // at (2, 0) and (0, 0) lie outside the small frames and show that the rest of the canvas is
  // carried over.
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
  // A fully clear frame between two busy ones fails to round-trip if the earlier picture shows
  // through it.
  QImage clear(5, 3, QImage::Format_RGBA8888);
  clear.fill(Qt::transparent);
  const QList<QImage> frames = {_frame(5, 3, 1), clear, _frame(5, 3, 2), _frame(5, 3, 3)};
  // 1/6 s is 166.67 ms. The first frame gets 167, which is 0.33 too long; the second then aims at
  // 166.33 and gets 166; the third gets 167, and the three add up to exactly 500 ms. 70 s would be
  // 70000 ms, too much for a 16-bit numerator, so it becomes 7000/100.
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
  // Qt's decoder may choose another pixel format, so its result is converted before the
  // comparison.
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
  // This buffer is never opened. The frame has the right size, so the output is the only reason
  // left for the refusal.
  QBuffer closed;
  ApngWriter writer(&closed, 5, 3, 1);
  EXPECT_FALSE(writer.add_frame(_frame(5, 3, 1), 0.1));
}

// Starts from one good file and breaks one thing per copy. With no complete first frame to return,
// the reader must give no result at all and must set an error text.
TEST(Apng, DamagedInputFailsCleanly) {
  const QByteArray good = _write({_frame(6, 4, 1), _frame(6, 4, 2)}, {0.1, 0.1});
  // Chunk offsets: signature 8, IHDR 25 bytes, acTL 20 bytes, then the first fcTL.
  const qsizetype ihdr = 8, fctl = 8 + 25 + 20;
  QByteArray bad_crc = good;
  // Within a chunk the data starts at byte 8, so this flips a bit in the image width. The CRC is
  // left stale on purpose, as the mismatch is what is tested.
  bad_crc[ihdr + 9] = char(bad_crc[ihdr + 9] ^ 1);
  QByteArray wide = good;
  wide[ihdr + 8] = char(0x7f);  // width beyond 16384
  _fix_crc(wide, ihdr);
  QByteArray sequence = good;
  // Byte 11 is the low byte of the sequence number, which has to be 0 in the first fcTL. The CRC
  // is repaired so that the reader gets past the checksum and meets the number itself.
  sequence[fctl + 11] = char(5);
  _fix_crc(sequence, fctl);
  QByteArray outside = good;
  outside[fctl + 27] = char(1);  // x offset 1 for a frame as wide as the image
  _fix_crc(outside, fctl);
  QByteArray long_chunk = good;
  // The chunk now claims more than two thousand million bytes. Its CRC can't be repaired: _fix_crc
  // trusts the length and would run far past the array.
  long_chunk[fctl] = char(0x7f);
  QByteArray palette_type = good;
  // Byte 17 is the tenth data byte of IHDR, the colour type. Type 3 needs a PLTE chunk, and this
  // file has none.
  palette_type[ihdr + 17] = char(3);
  _fix_crc(palette_type, ihdr);
  // Cut inside the first frame's image data: no frame to keep.
  const QByteArray cut_in_first = good.left(fctl + 38 + 20);
  const QByteArray cases[] = {
      QByteArray(), good.left(8), cut_in_first, bad_crc,      wide,
      sequence,     outside,      long_chunk,   palette_type, QByteArray(good).replace(1, 3, "GIF")};
  // replace() edits in place, so the list above wraps good in a copy for the signature case; good
  // itself stays whole.
  for (const QByteArray& bytes : cases) {
    QString error;
    EXPECT_FALSE(ApngReader::read(bytes, &error)) << bytes.size();
    EXPECT_FALSE(error.isEmpty());
  }
}

// Damage after the first frame keeps the frames read before it and says why it stopped; the
// frame count the file states tells how many were lost.
TEST(Apng, DamageAfterTheFirstFrameKeepsTheFramesBefore) {
  const QList<QImage> frames = {_frame(6, 4, 1), _frame(6, 4, 2), _frame(6, 4, 3)};
  const QByteArray good = _write(frames, {0.1, 0.1, 0.1});
  // Chunk offsets: signature 8, IHDR 25, acTL 20, then fcTL 38 + IDAT, fcTL 38 + fdAT for each other frame.
  const auto chunk_end = [&](qsizetype at) {
    const auto* p = reinterpret_cast<const uchar*>(good.constData()) + at;
    return at + 12 + ((qsizetype(p[0]) << 24) | (p[1] << 16) | (p[2] << 8) | p[3]);
  };
  // These offsets hold only while the writer puts each frame's data into a single chunk;
  // chunk_end(idat) is then the second fcTL, and 38 bytes later its fdAT begins.
  const qsizetype idat = 8 + 25 + 20 + 38, second_fdat = chunk_end(idat) + 38,
                  third_fdat = chunk_end(second_fdat) + 38;
  QByteArray third_crc = good;
  // The CRC stays stale here, so the reader should report the checksum and still keep the two
  // frames before it.
  third_crc[third_fdat + 10] = char(third_crc[third_fdat + 10] ^ 0x55);
  QByteArray second_sequence = good;
  // The second fcTL should carry number 1. With 9 in its place and the CRC repaired, only the
  // sequence is wrong.
  second_sequence[chunk_end(idat) + 11] = char(9);
  _fix_crc(second_sequence, chunk_end(idat));
  struct Case {
    const char* what;
    QByteArray bytes;
    int kept;
    const char* damage;  // empty: a whole file
  } cases[] = {
      {"cut inside the third frame's data", good.left(third_fdat + 30), 2, "Truncated PNG chunk"},
      {"cut inside the second frame's header", good.left(chunk_end(idat) + 10), 1, "Truncated PNG chunk"},
      {"cut between chunks after the first frame", good.left(chunk_end(idat)), 1,
       "Fewer frames than announced"},
      {"third frame's checksum", third_crc, 2, "PNG checksum mismatch"},
      {"second frame's sequence number", second_sequence, 1, "Damaged frame header"},
      {"only the end chunk missing", good.left(good.size() - 12), 3, ""},
  };
  // Dropping the last 12 bytes removes just the empty IEND chunk. All three frames are complete by
  // then, so that case expects no damage text.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    QString error;
    const auto read = ApngReader::read(c.bytes, &error);
    ASSERT_TRUE(read) << error.toStdString();
    ASSERT_EQ(read->frames.size(), c.kept);
    EXPECT_EQ(read->announced_frames, 3);
    EXPECT_EQ(read->damage, QString(c.damage));
    // A successful read can still fill error, so a caller has to test the result itself and not
    // the text to know whether there are frames.
    EXPECT_EQ(error, read->damage);
    for (int i = 0; i < c.kept; ++i) EXPECT_EQ(read->frames[i].image, frames[i]) << "frame " << i;
  }
}

TEST(Apng, InflateTakesExactlyTheFrameSize) {
  // An IDAT that inflates to one byte more than the image needs is damage, not a frame.
  QByteArray raw(3 * (1 + 2 * 4) + 1, '\0');
  // raw is 28 bytes: three rows of one filter byte and two 4-byte pixels make 27, plus the one too
  // many.
  QByteArray packed(qsizetype(compressBound(uLong(raw.size()))), '\0');
  uLongf size = uLongf(packed.size());
  compress(reinterpret_cast<Bytef*>(packed.data()), &size, reinterpret_cast<const Bytef*>(raw.constData()),
           uLong(raw.size()));
  packed.resize(qsizetype(size));

  // Width 2, height 3, depth 8, colour type 6 (RGBA), then compression, filter and interlace, all
  // 0.
  const QByteArray header("\0\0\0\x02\0\0\0\x03\x08\x06\0\0\0", 13);
  const QByteArray png = QByteArray("\x89PNG\r\n\x1a\n", 8) + _chunk("IHDR", header) +
                         _chunk("IDAT", packed) + _chunk("IEND", QByteArray());
  EXPECT_FALSE(ApngReader::read(png));
  // The same file with exactly 27 bytes must read, which shows that the extra byte alone caused
  // the failure above.
  raw.chop(1);
  size = uLongf(compressBound(uLong(raw.size())));
  // packed was cut to the earlier compressed size, so it has to grow again before compress writes
  // into it with the new bound.
  packed.resize(qsizetype(size));
  compress(reinterpret_cast<Bytef*>(packed.data()), &size, reinterpret_cast<const Bytef*>(raw.constData()),
           uLong(raw.size()));
  packed.resize(qsizetype(size));
  const auto read = ApngReader::read(QByteArray("\x89PNG\r\n\x1a\n", 8) + _chunk("IHDR", header) +
                                     _chunk("IDAT", packed) + _chunk("IEND", QByteArray()));
  ASSERT_TRUE(read);
  EXPECT_EQ(read->frames.size(), 1);
}

namespace {

// A PNG of the given layout with random samples, written sample by sample (and pass by pass when
// interlaced) as the format lays them out, each row under a random filter.
struct Layout {
  // color_type uses PNG's own numbers: 0 grey, 2 RGB, 3 palette, 4 grey with alpha, 6 RGBA. depth
  // is bits per sample, or per index for a palette.
  int color_type, depth;
  bool interlaced;
  bool transparency;  // tRNS: a key colour, or palette alphas
};

// Depth 1 gives 1, and depth 16 gives 65535, the largest value the return type can hold.
quint16 _max_sample(int depth) { return quint16((1u << depth) - 1); }

// Samples are drawn from the generator first, then one filter per row; transparency draws nothing.
// The same seed with and without tRNS therefore gives the same samples and filters, and the
// comparison with Qt relies on that. If keyed is given, it receives one flag per pixel, row by
// row.
QByteArray _png_of(const Layout& l, int w, int h, quint32 seed, std::vector<bool>* keyed = nullptr) {
  QRandomGenerator rng(seed);
  const int channels = l.color_type == 2 ? 3 : l.color_type == 4 ? 2 : l.color_type == 6 ? 4 : 1;
  // Depth 1 has 2 entries, depth 2 has 4, and the larger depths stop at 5.
  const int palette_size = l.color_type == 3 ? qMin(1 << l.depth, 5) : 0;
  // Samples of the whole image; the palette indices stay inside the palette.
  std::vector<quint16> samples(size_t(w) * h * channels);
  for (auto& s : samples)
    s = quint16(l.color_type == 3 ? rng.bounded(palette_size) : rng.bounded(int(_max_sample(l.depth)) + 1));
  // The key colour appears at least at (0, 0).
  QByteArray trns;
  if (l.transparency && l.color_type == 0) {
    // tRNS stores a key sample in two bytes at any depth, so for depths up to 8 the high byte is
    // 0.
    trns = QByteArray(2, '\0');
    trns[0] = char(samples[0] >> 8), trns[1] = char(samples[0]);
  } else if (l.transparency && l.color_type == 2) {
    for (int c = 0; c < 3; ++c) trns.append(char(samples[size_t(c)] >> 8)).append(char(samples[size_t(c)]));
  } else if (l.transparency && l.color_type == 3) {
    // Five entries get the alphas 0, 60, 120 and 180. Entries beyond the end of tRNS count as
    // opaque.
    for (int i = 0; i < palette_size - 1; ++i) trns.append(char(i * 60));  // the last entry stays opaque
  }
  struct P {
    int x0, y0, dx, dy;
  };
  // Each pass is a start column and row with a step in both directions. A plain image is one pass
  // that takes every pixel; the interlaced list is PNG's seven Adam7 passes.
  QList<P> passes = {{0, 0, 1, 1}};
  if (l.interlaced)
    passes = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
              {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};
  // bpp is bits per pixel; step is how many bytes back a filter looks for the left neighbour.
  // 16-bit RGB gives 48 bits and 6 bytes, while 1-bit grey still looks back a whole byte.
  const int bpp = channels * l.depth, step = qMax(1, bpp / 8);
  QByteArray raw;
  for (const P& p : passes) {
    // Rounds up. For width 13 the second pass, from column 4 in steps of 8, gives (13 - 4 + 7) / 8
    // = 2, columns 4 and 12. For width 1 it gives 0.
    const int pw = (w - p.x0 + p.dx - 1) / p.dx, ph = (h - p.y0 + p.dy - 1) / p.dy;
    // An empty pass adds nothing to the stream, not even filter bytes.
    if (pw <= 0 || ph <= 0) continue;
    const int stride = (pw * bpp + 7) / 8;
    // Starts as zeros for each pass, because the first row of a pass has no row above it to
    // predict from.
    QByteArray up(stride, '\0');
    for (int j = 0; j < ph; ++j) {
      QByteArray row(stride, '\0');
      for (int i = 0; i < pw; ++i) {
        const size_t at = (size_t(p.y0 + j * p.dy) * w + size_t(p.x0 + i * p.dx)) * channels;
        for (int c = 0; c < channels; ++c) {
          const quint16 v = samples[at + size_t(c)];
          const int n = i * channels + c;
          if (l.depth == 16) {
            row[2 * n] = char(v >> 8), row[2 * n + 1] = char(v);
          } else if (l.depth == 8) {
            row[n] = char(v);
          } else {
            const int bit = n * l.depth;
            // Samples smaller than a byte fill it from the high bits down. At depth 2 the second
            // sample has bit = 2 and is shifted left by 8 - 2 - 2 = 4.
            row[bit / 8] = char(uchar(row[bit / 8]) | (v << (8 - l.depth - bit % 8)));
          }
        }
      }
      const int filter = rng.bounded(5);
      QByteArray out(stride, '\0');
      for (int i = 0; i < stride; ++i) {
        // a is the byte to the left, b the one above and c the one above left, all unfiltered and
        // 0 outside the pass.
        const int a = i >= step ? uchar(row[i - step]) : 0, b = uchar(up[i]),
                  c = i >= step ? uchar(up[i - step]) : 0;
        // The Paeth filter picks whichever of a, b, c is nearest to a + b - c, with ties going to
        // a, then b. For a = 10, b = 20, c = 12 the distances are 8, 2 and 6, so b is chosen.
        const int pa = std::abs(b - c), pb = std::abs(a - c), pc = std::abs(a + b - 2 * c);
        const int paeth = (pa <= pb && pa <= pc) ? a : (pb <= pc ? b : c);
        const int predictor = filter == 1   ? a
                              : filter == 2 ? b
                              : filter == 3 ? (a + b) / 2
                              : filter == 4 ? paeth
                                            : 0;
        // The difference wraps at 256: 3 less a predictor of 5 is stored as 254, and the decoder's
        // addition wraps back to 3.
        out[i] = char(uchar(row[i]) - predictor);
      }
      raw.append(char(filter)).append(out);
      // Keeps the unfiltered row, since a decoder predicts from rows it has already restored.
      up = row;
    }
  }
  QByteArray packed(qsizetype(compressBound(uLong(raw.size()))), '\0');
  uLongf size = uLongf(packed.size());
  compress(reinterpret_cast<Bytef*>(packed.data()), &size, reinterpret_cast<const Bytef*>(raw.constData()),
           uLong(raw.size()));
  packed.resize(qsizetype(size));
  QByteArray png = QByteArray("\x89PNG\r\n\x1a\n", 8) +
                   _chunk("IHDR", _be32s({quint32(w), quint32(h)}) + QByteArray(1, char(l.depth)) +
                                      QByteArray(1, char(l.color_type)) + QByteArray(2, '\0') +
                                      QByteArray(1, char(l.interlaced ? 1 : 0)));
  if (l.color_type == 3) {
    QByteArray plte;
    for (int i = 0; i < palette_size; ++i)
      plte.append(char(40 * i + 7)).append(char(255 - 30 * i)).append(char(i * i));
    png += _chunk("PLTE", plte);
  }
  // The format wants tRNS after PLTE and before IDAT.
  if (!trns.isEmpty()) png += _chunk("tRNS", trns);
  // The pixels whose samples are the key colour: clear by the format's rule.
  if (keyed) {
    // Compares each pixel's samples with those of pixel 0, the source of the key, so with a key
    // pixel 0 is always flagged. At low depths many others match by chance.
    keyed->assign(size_t(w) * h, false);
    if (l.transparency && (l.color_type == 0 || l.color_type == 2))
      for (size_t i = 0; i < keyed->size(); ++i)
        (*keyed)[i] = std::equal(samples.begin() + long(i * channels),
                                 samples.begin() + long((i + 1) * channels), samples.begin());
  }
  return png + _chunk("IDAT", packed) + _chunk("IEND", QByteArray());
}

}  // namespace

// Every colour type and depth PNG allows, plain and interlaced, with and without transparency,
// reads to the same straight RGBA as Qt's own PNG decoder.
TEST(Apng, EveryColourTypeAndDepthReadsAsQtReadsIt) {
  QList<Layout> layouts;
  const QList<QPair<int, QList<int>>> allowed = {
      {0, {1, 2, 4, 8, 16}}, {2, {8, 16}}, {3, {1, 2, 4, 8}}, {4, {8, 16}}, {6, {8, 16}}};
  for (const auto& [type, depths] : allowed)
    for (int depth : depths)
      for (bool interlaced : {false, true})
        for (bool transparency : {false, true}) {
          // Types 4 and 6 have their own alpha channel, and PNG forbids tRNS with them.
          if (transparency && (type == 4 || type == 6)) continue;
          layouts.append({type, depth, interlaced, transparency});
        }
  quint32 seed = 1;
  for (const Layout& l : layouts) {
    // 13 by 11 leaves partly filled bytes and uneven interlace passes, 1 by 1 leaves all passes
    // but the first empty, and 3 by 9 is too narrow for the pass that starts at column 4.
    for (const QSize size : {QSize(13, 11), QSize(1, 1), QSize(3, 9)}) {
      std::vector<bool> keyed;
      const QByteArray png = _png_of(l, size.width(), size.height(), seed++, &keyed);
      const std::string what = "type " + std::to_string(l.color_type) + " depth " + std::to_string(l.depth) +
                               (l.interlaced ? " interlaced" : "") + (l.transparency ? " tRNS" : "") + " " +
                               std::to_string(size.width()) + "x" + std::to_string(size.height());
      QString error;
      const auto read = ApngReader::read(png, &error);
      ASSERT_TRUE(read) << what << ": " << error.toStdString();
      EXPECT_FALSE(read->animated) << what;
      ASSERT_EQ(read->frames.size(), 1) << what;
      const QImage ours = read->frames.first().image;
      // Qt misreads 16-bit samples under a key colour: the same samples without the key stand in.
      const bool qt_misreads = l.transparency && l.depth == 16 && l.color_type != 3;
      // seed was already advanced when png was made, so seed - 1 rebuilds the same samples, this
      // time without the key.
      const QByteArray oracle = qt_misreads ? _png_of({l.color_type, l.depth, l.interlaced, false},
                                                      size.width(), size.height(), seed - 1)
                                            : png;
      const QImage qt = QImage::fromData(oracle, "PNG").convertToFormat(QImage::Format_RGBA8888);
      ASSERT_EQ(qt.size(), size) << what;
      for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x) {
          const QRgb a = _at(ours, x, y), b = _at(qt, x, y);
          // Fully clear pixels may differ in the colour they hide.
          // Qt does not clear a 16-bit key colour; the format says it is clear.
          if (keyed[size_t(y) * size.width() + x]) {
            ASSERT_EQ(qAlpha(a), 0) << what << " at " << x << "," << y;
            continue;
          }
          // Pixels flagged as keyed never get here; this covers clear palette entries and clear
          // pixels of the types with alpha.
          if (qAlpha(a) == 0 && qAlpha(b) == 0) continue;
          ASSERT_EQ(a, b) << what << " at " << x << "," << y;
        }
    }
  }
}

// The animated PNG files of other programs open with the frames, delays, loops and composed colours
// their manifest states.
TEST(Apng, CorpusFilesReadAsTheirManifestStates) {
  // An empty path means the sample files are not available, and the test is skipped instead of
  // failing.
  const QString dir = kavlen_test::corpus_dir("apng");
  KAVLEN_SKIP_WITHOUT_CORPUS(dir.isEmpty());
  struct Point {
    int x, y;
  };
  struct Case {
    const char* file;
    QSize size;
    int loop;
    // Numerator and denominator as the file stores them, so 2/4 would not match an expected 1/2.
    QList<QPair<int, int>> delays;
    QList<Point> points;
    QList<QList<QRgb>> colours;  // per frame, per point
  };
  const QRgb clear = qRgba(0, 0, 0, 0), red = qRgb(255, 0, 0), white = qRgb(255, 255, 255),
             black = qRgb(0, 0, 0), blue = qRgb(0, 0, 255), green127 = qRgba(0, 255, 0, 127),
             blue64 = qRgba(0, 0, 255, 64);
  // One row per frame, one column per point in the order of the case's points list. The frames are
  // composed pictures, so a colour may come from an earlier frame.
  const QList<QList<QRgb>> four = {{red, clear, clear, clear},
                                   {red, green127, clear, clear},
                                   {blue64, blue64, blue, blue},
                                   {white, white, white, black}};
  // The second file has five frames; its last row of colours repeats the fourth, as the picture
  // does not change at those points.
  const Case cases[] = {
      {"ffmpeg-rgba-4f.apng",
       {12, 12},
       0,
       {{1, 4}, {1, 4}, {1, 4}, {1, 4}},
       {{0, 0}, {7, 1}, {7, 7}, {11, 11}},
       four},
      {"ffmpeg-vfr.apng",
       {12, 12},
       2,
       {{3, 25}, {12, 25}, {6, 25}, {1, 1}, {1, 1}},
       {{0, 0}, {7, 1}, {7, 7}, {11, 11}},
       four + QList<QList<QRgb>>{four.last()}},
      {"ffmpeg-pal8.apng",
       {8, 8},
       3,
       {{1, 2}, {1, 2}, {1, 2}},
       {{0, 0}, {3, 0}, {5, 0}, {7, 0}, {7, 1}},
       {{red, clear, clear, clear, clear}, {red, red, clear, clear, clear}, {red, red, red, clear, clear}}},
  };
  for (const Case& c : cases) {
    QFile file(QDir(dir).filePath(c.file));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << c.file;
    QString error;
    const auto read = ApngReader::read(file.readAll(), &error);
    ASSERT_TRUE(read) << c.file << ": " << error.toStdString();
    EXPECT_TRUE(read->animated) << c.file;
    EXPECT_EQ(read->size, c.size) << c.file;
    EXPECT_EQ(read->loop_count, c.loop) << c.file;
    // Stops here on a wrong count, because the loop below indexes delays and colours by frame
    // number.
    ASSERT_EQ(read->frames.size(), c.delays.size()) << c.file;
    for (int f = 0; f < read->frames.size(); ++f) {
      const auto& frame = read->frames[f];
      EXPECT_EQ(frame.delay_num, c.delays[f].first) << c.file << " frame " << f;
      EXPECT_EQ(frame.delay_den, c.delays[f].second) << c.file << " frame " << f;
      for (int p = 0; p < c.points.size(); ++p) {
        const QRgb got = _at(frame.image, c.points[p].x, c.points[p].y), want = c.colours[f][p];
        // For a clear point only alpha is compared; the colour hidden under it is left open.
        if (qAlpha(want) == 0)
          EXPECT_EQ(qAlpha(got), 0) << c.file << " frame " << f << " point " << p;
        else
          EXPECT_EQ(got, want) << c.file << " frame " << f << " point " << p << std::hex << " got " << got;
      }
    }
  }
}
