/*
 * Writes and reads animated PNG data over zlib. The writer sends the signature and headers with
 * its first accepted frame, then a control chunk and a compressed image for each frame, and finish
 * closes the stream; its first error is kept and makes later calls fail. The reader first walks
 * the chunks to collect the pixel layout and each frame's compressed bytes, then inflates,
 * unfilters and converts the frames in turn and composes them on one shared canvas. Both
 * directions share the signature, the side limit, the big-endian helpers and the Paeth predictor.
 */
#include "Platform/Apng.h"

#include <zlib.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

constexpr char kSignature[8] = {'\x89', 'P', 'N', 'G', '\r', '\n', '\x1a', '\n'};
// Keeps sizes within the 32-bit counts handed to zlib: a full-size RGBA image filters to 16384 *
// 65537 = 1073758208 bytes, and 16-bit samples read back need about twice that.
constexpr int kMaxSide = 16384;
// Deflate never packs more than about 1032 bytes into one, so anything beyond this ratio is a lie.
constexpr qint64 kMaxInflateRatio = 1100;

// Most significant byte first, as PNG stores its numbers: 0x01020304 goes out as 01 02 03 04.
void _put32(QByteArray& out, quint32 v) {
  const char b[4] = {char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
  out.append(b, 4);
}

void _put16(QByteArray& out, quint16 v) {
  const char b[2] = {char(v >> 8), char(v)};
  out.append(b, 2);
}

quint32 _get32(const uchar* p) {
  // The casts come before the shifts because a uchar promotes to int, where a top byte of 128 or
  // more would not fit after a shift by 24.
  return (quint32(p[0]) << 24) | (quint32(p[1]) << 16) | (quint32(p[2]) << 8) | p[3];
}
quint16 _get16(const uchar* p) { return quint16((p[0] << 8) | p[1]); }

// Picks the neighbour nearest to a + b - c, with ties going to a, then b. For a = 10, b = 20, c =
// 12 the estimate is 18, the distances are 8, 2 and 6, and the result is 20. Writing and reading
// must break ties alike or the restored bytes differ.
inline int _paeth(int a, int b, int c) {
  const int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
  return (pa <= pb && pa <= pc) ? a : (pb <= pc ? b : c);
}

// Filters every row with the filter whose output has the smallest sum of magnitudes.
QByteArray _filtered(const QImage& image) {
  // Four bytes per pixel are assumed, so the image must already be RGBA8888; add_frame converts it
  // first.
  const int w = image.width(), h = image.height(), stride = w * 4;
  QByteArray out;
  out.resize(qsizetype(h) * (stride + 1));
  // The zero row stands in for the missing row above the first one.
  std::vector<uchar> zero(size_t(stride), 0), trial[5];
  for (auto& t : trial) t.resize(size_t(stride));
  for (int y = 0; y < h; ++y) {
    const uchar* row = image.constScanLine(y);
    const uchar* up = y > 0 ? image.constScanLine(y - 1) : zero.data();
    quint64 best_sum = UINT64_MAX;
    int best = 0;
    uchar* t0 = trial[0].data();
    uchar* t1 = trial[1].data();
    uchar* t2 = trial[2].data();
    uchar* t3 = trial[3].data();
    uchar* t4 = trial[4].data();
    // The first pixel has no left neighbour, so a and c count as 0. Sub then leaves the byte as it
    // is, Average takes half of the byte above, and Paeth comes down to the byte above.
    for (int i = 0; i < 4; ++i) {
      t0[i] = row[i];
      t1[i] = row[i];
      t2[i] = uchar(row[i] - up[i]);
      t3[i] = uchar(row[i] - up[i] / 2);
      t4[i] = uchar(row[i] - up[i]);
    }
    for (int i = 4; i < stride; ++i) {
      const int a = row[i - 4], b = up[i], c = up[i - 4];
      t0[i] = row[i];
      t1[i] = uchar(row[i] - a);
      t2[i] = uchar(row[i] - b);
      t3[i] = uchar(row[i] - (a + b) / 2);
      t4[i] = uchar(row[i] - _paeth(a, b, c));
    }
    for (int f = 0; f < 5; ++f) {
      const uchar* t = trial[f].data();
      quint64 sum = 0;
      // Takes each byte as a signed difference: 255 means -1 and counts 1, while 128 counts 128.
      // Small sums tend to compress better.
      for (int i = 0; i < stride; ++i) sum += quint64(t[i] < 128 ? t[i] : 256 - t[i]);
      // The strict comparison gives a tie to the lowest filter number.
      if (sum < best_sum) {
        best_sum = sum;
        best = f;
      }
    }
    char* dst = out.data() + qsizetype(y) * (stride + 1);
    // The reader needs the filter number ahead of the row's bytes to choose the matching
    // predictor.
    dst[0] = char(best);
    std::memcpy(dst + 1, trial[best].data(), size_t(stride));
  }
  return out;
}

}  // namespace

// A constructor cannot return failure, so bad arguments are recorded in _error, which add_frame
// and finish test first. The device is borrowed: it must stay valid while frames are written, and
// the writer does not close it.
ApngWriter::ApngWriter(QIODevice* device, int width, int height, int frame_count, int loop_count)
    : _device(device), _width(width), _height(height), _frame_count(frame_count), _loop_count(loop_count) {
  if (!_device || !_device->isWritable())
    _fail(QStringLiteral("The output is not open for writing"));
  else if (width < 1 || height < 1 || width > kMaxSide || height > kMaxSide)
    _fail(QStringLiteral("Invalid PNG size %1x%2").arg(width).arg(height));
  else if (frame_count < 1)
    _fail(QStringLiteral("An animation needs at least one frame"));
  else if (loop_count < 0)
    _fail(QStringLiteral("Invalid loop count"));
}

bool ApngWriter::_fail(const QString& what) {
  // The first message is kept, as it names the cause. Returning false lets callers fail in one
  // statement.
  if (_error.isEmpty()) _error = what;
  return false;
}

bool ApngWriter::_chunk(const char type[4], const QByteArray& data) {
  QByteArray out;
  // The 12 extra bytes are the length, the type and the checksum, four each.
  out.reserve(data.size() + 12);
  _put32(out, quint32(data.size()));
  out.append(type, 4);
  out.append(data);
  // The checksum covers the type and the data but not the length, and the length field counts the
  // data alone.
  uLong crc = crc32(0L, reinterpret_cast<const Bytef*>(type), 4);
  crc = crc32_z(crc, reinterpret_cast<const Bytef*>(data.constData()), size_t(data.size()));
  _put32(out, quint32(crc));
  // A short write counts as a failure too, since the chunk would be cut off in the stream.
  if (_device->write(out) != out.size())
    return _fail(QStringLiteral("Write failed: %1").arg(_device->errorString()));
  return true;
}

bool ApngWriter::add_frame(const QImage& source, double duration_seconds) {
  if (!_error.isEmpty()) return false;
  // Stops at the count already promised in the acTL chunk, which is not rewritten later.
  if (_finished || _frames_written >= _frame_count)
    return _fail(QStringLiteral("More frames than announced"));
  const QImage image =
      source.format() == QImage::Format_RGBA8888 ? source : source.convertToFormat(QImage::Format_RGBA8888);
  if (image.width() != _width || image.height() != _height)
    return _fail(QStringLiteral("Every frame must be %1x%2").arg(_width).arg(_height));
  // The headers wait until the first frame has passed the size check, so a rejected first frame
  // leaves the device untouched.
  if (!_started) {
    _started = true;
    if (_device->write(kSignature, 8) != 8)
      return _fail(QStringLiteral("Write failed: %1").arg(_device->errorString()));
    QByteArray ihdr;
    _put32(ihdr, quint32(_width));
    _put32(ihdr, quint32(_height));
    // Depth 8, colour type 6 (RGBA), then zeros for the compression method, the filter method and
    // no interlacing.
    ihdr.append("\x08\x06\x00\x00\x00", 5);
    QByteArray actl;
    _put32(actl, quint32(_frame_count));
    _put32(actl, quint32(_loop_count));
    if (!_chunk("IHDR", ihdr) || !_chunk("acTL", actl)) return false;
  }

  // A zero, negative or non-finite duration adds no time, but the frame is still written.
  if (std::isfinite(duration_seconds) && duration_seconds > 0) _elapsed += duration_seconds;
  // Rounding the running total instead of each frame stops drift: three frames of 1/30 s end at
  // 33, 67 and 100 ms and get delays of 33, 34 and 33.
  const qint64 due = std::llround(_elapsed * 1000.0) - _written_ms;
  int num = 0, den = 1000;
  // The numerator has 16 bits, so longer delays use coarser units: up to 65535 ms in thousandths,
  // up to 655359 ms in hundredths, then whole seconds capped at 65535. A delay of 70000 ms becomes
  // 7000/100.
  if (due <= 65535) {
    num = int(qMax<qint64>(due, 0));
  } else if (due / 10 <= 65535) {
    num = int(due / 10), den = 100;
  } else {
    num = int(qMin<qint64>(due / 1000, 65535)), den = 1;
  }
  // Adds the delay as stored, not as wanted, so what a coarser unit cut off goes to the next
  // frame: 123456 ms is stored as 12345/100 and leaves 6 ms over.
  _written_ms += qint64(num) * (1000 / den);

  QByteArray fctl;
  // Control and fdAT chunks draw on one counter: the first frame uses 0, the second uses 1 for its
  // control chunk and 2 for its data.
  _put32(fctl, _sequence++);
  _put32(fctl, quint32(_width));
  _put32(fctl, quint32(_height));
  _put32(fctl, 0);
  _put32(fctl, 0);
  _put16(fctl, quint16(num));
  _put16(fctl, quint16(den));
  fctl.append("\x00\x00", 2);  // dispose none, blend source: each frame replaces the last whole
  if (!_chunk("fcTL", fctl)) return false;

  const QByteArray raw = _filtered(image);
  QByteArray data;
  const bool fdat = _frames_written > 0;
  if (fdat) _put32(data, _sequence++);
  // Filtered rows deflate best (and fastest) with the strategy made for them.
  z_stream z{};
  if (deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 15, 8, Z_FILTERED) != Z_OK)
    return _fail(QStringLiteral("Compression failed"));
  // The compressed bytes start after the sequence number: at 4 for fdAT, at 0 for IDAT.
  const qsizetype head = data.size();
  data.resize(head + qsizetype(deflateBound(&z, uLong(raw.size()))));
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(raw.constData()));
  z.avail_in = uInt(raw.size());
  z.next_out = reinterpret_cast<Bytef*>(data.data() + head);
  z.avail_out = uInt(data.size() - head);
  // The buffer holds deflateBound bytes, the worst case, so a single call can finish the stream; a
  // result other than Z_STREAM_END is a failure.
  const int rc = deflate(&z, Z_FINISH);
  const qsizetype packed = qsizetype(z.total_out);
  deflateEnd(&z);
  if (rc != Z_STREAM_END) return _fail(QStringLiteral("Compression failed"));
  data.resize(head + packed);
  if (!_chunk(fdat ? "fdAT" : "IDAT", data)) return false;
  ++_frames_written;
  return true;
}

bool ApngWriter::finish() {
  if (!_error.isEmpty()) return false;
  // A repeated call after success writes nothing and still reports true.
  if (_finished) return true;
  if (_frames_written != _frame_count)
    return _fail(QStringLiteral("%1 of %2 frames were written").arg(_frames_written).arg(_frame_count));
  _finished = true;
  return _chunk("IEND", QByteArray());
}

namespace {

// One frame's settings from its fcTL chunk, with its compressed bytes joined from one or more data
// chunks. dispose says what happens to its area before the next frame: 0 keeps it, 1 clears it, 2
// restores what was there. blend 0 replaces pixels, 1 draws over them.
struct FrameControl {
  int width = 0, height = 0, x = 0, y = 0;
  int delay_num = 0, delay_den = 100;
  int dispose = 0, blend = 0;
  QByteArray data;
};

// How the samples of one file are laid out, from IHDR, PLTE and tRNS.
struct PixelFormat {
  int depth = 8, color_type = 6;
  bool interlaced = false;
  // Must match color_type; the reader sets it through _channels when it takes the header.
  int channels = 4;
  // RGBA entries, opaque until tRNS lowers their alpha.
  uchar palette[256][4] = {};
  int palette_size = 0;
  // tRNS of grey and RGB images: the one sample value (at the file's depth) that is transparent.
  bool has_key = false;
  quint16 key[3] = {0, 0, 0};

  int bits_per_pixel() const { return depth * channels; }
  // The distance the filters look back: a whole pixel, at least one byte.
  int filter_step() const { return qMax(1, bits_per_pixel() / 8); }
  // Rows are padded to whole bytes: 10 pixels of 1 bit take (10 + 7) / 8 = 2 bytes.
  qint64 row_bytes(int width) const { return (qint64(width) * bits_per_pixel() + 7) / 8; }
};

// Depths below 8 pass only for types with one sample per pixel, grey (0) and palette (3).
bool _valid_depth(int color_type, int depth) {
  switch (color_type) {
    case 0:
      return depth == 1 || depth == 2 || depth == 4 || depth == 8 || depth == 16;
    case 3:
      return depth == 1 || depth == 2 || depth == 4 || depth == 8;
    case 2:
    case 4:
    case 6:
      return depth == 8 || depth == 16;
    default:
      return false;
  }
}

// Unknown types also get 1 here; the header check rejects them through _valid_depth.
int _channels(int color_type) {
  switch (color_type) {
    case 2:
      return 3;
    case 4:
      return 2;
    case 6:
      return 4;
    default:
      return 1;
  }
}

// The sub-images of one frame: the whole frame, or Adam7's seven passes (empty ones skipped).
struct Pass {
  // Pixel (x, y) of a pass lands at (x0 + x * dx, y0 + y * dy) in the frame.
  int x0, y0, dx, dy, width, height;
};

QList<Pass> _passes(int width, int height, bool interlaced) {
  if (!interlaced) return {Pass{0, 0, 1, 1, width, height}};
  static constexpr int kAdam7[7][4] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                                       {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};
  QList<Pass> passes;
  for (const auto& p : kAdam7) {
    // Rounds up to count a partly filled last step. For the pass starting at column 4 with step 8,
    // width 5 gives (5 - 4 + 7) / 8 = 1 column and width 4 gives 0.
    const int w = (width - p[0] + p[2] - 1) / p[2], h = (height - p[1] + p[3] - 1) / p[3];
    // An empty pass has no bytes in the stream, not even filter bytes, so counting one would shift
    // the passes after it.
    if (w > 0 && h > 0) passes.append(Pass{p[0], p[1], p[2], p[3], w, h});
  }
  return passes;
}

qint64 _raw_size(const QList<Pass>& passes, const PixelFormat& format) {
  qint64 total = 0;
  // The 1 is each row's filter byte: 2 rows of 10 one-bit pixels need 2 * (2 + 1) = 6 bytes.
  for (const Pass& p : passes) total += qint64(p.height) * (format.row_bytes(p.width) + 1);
  return total;
}

// Inflates exactly expected bytes; more, fewer or a damaged stream fail.
bool _inflate_exact(const QByteArray& packed, uchar* dst, qint64 expected) {
  z_stream z{};
  if (inflateInit(&z) != Z_OK) return false;
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(packed.constData()));
  z.avail_in = uInt(packed.size());
  z.next_out = dst;
  z.avail_out = uInt(expected);
  // If the input runs out early, a call without progress returns Z_BUF_ERROR and ends the loop.
  int rc = Z_OK;
  while (rc == Z_OK && z.avail_out > 0) rc = inflate(&z, Z_NO_FLUSH);
  if (rc == Z_OK && z.avail_out == 0) {
    // The stream must end here, with no byte more.
    uchar extra;
    z.next_out = &extra;
    z.avail_out = 1;
    rc = inflate(&z, Z_NO_FLUSH);
    if (z.avail_out == 0) rc = Z_DATA_ERROR;
  }
  // A stream may also end properly but too soon, so the byte count is checked as well.
  const bool ok = rc == Z_STREAM_END && qint64(z.total_out) == expected;
  inflateEnd(&z);
  return ok;
}

// Undoes the row filters of one sub-image in place: rows of 1 filter byte and `stride` bytes.
bool _unfilter(uchar* raw, qint64 stride, int height, int step) {
  // Each sub-image starts again from a zero row; a pass does not look back into the one before.
  std::vector<uchar> zero(size_t(stride), 0);
  const uchar* up = zero.data();
  for (int y = 0; y < height; ++y) {
    uchar* row = raw + qint64(y) * (stride + 1);
    const int filter = row[0];
    uchar* p = row + 1;
    if (filter > 4) return false;
    for (qint64 i = 0; i < stride; ++i) {
      // The predictors need restored bytes, so the order matters: left to right within a row and
      // top to bottom between rows, where up already points at finished data.
      const int a = i >= step ? p[i - step] : 0, b = up[i], c = i >= step ? up[i - step] : 0;
      int predictor = 0;
      switch (filter) {
        case 1:
          predictor = a;
          break;
        case 2:
          predictor = b;
          break;
        case 3:
          predictor = (a + b) / 2;
          break;
        case 4:
          predictor = _paeth(a, b, c);
          break;
        default:
          break;
      }
      // The cast wraps modulo 256 and so reverses the writer's wrapped subtraction: 5 - 10 is
      // stored as 251, and 251 + 10 = 261 becomes 5 again.
      p[i] = uchar(p[i] + predictor);
    }
    up = p;
  }
  return true;
}

// Sample n of an unfiltered row at the file's depth.
inline quint16 _sample(const uchar* row, qint64 n, int depth) {
  switch (depth) {
    case 16:
      return quint16((row[2 * n] << 8) | row[2 * n + 1]);
    case 8:
      return row[n];
    default: {
      // Small samples are packed from the high bits down. At depth 2, sample 5 starts at bit 10,
      // so it lies in byte 1 and is shifted right by 8 - 2 - 2 = 4.
      const qint64 bit = n * depth;
      const int shift = 8 - depth - int(bit % 8);
      return quint16((row[bit / 8] >> shift) & ((1 << depth) - 1));
    }
  }
}

inline uchar _to8(quint16 v, int depth) {
  if (depth == 8) return uchar(v);
  if (depth == 16) return uchar((quint32(v) * 255 + 32767) / 65535);
  // Stretches the range to 0..255, exactly, as 255 divides by 1, 3 and 15: at depth 2 the value 2
  // becomes 2 * 255 / 3 = 170.
  return uchar(v * 255 / ((1 << depth) - 1));
}

// One unfiltered row of `count` pixels into straight RGBA bytes, every `step` pixels apart.
void _convert_row(const uchar* row, int count, const PixelFormat& f, uchar* dst, int step) {
  const int d = f.depth;
  for (int x = 0; x < count; ++x, dst += qsizetype(step) * 4) {
    switch (f.color_type) {
      case 0: {
        const quint16 g = _sample(row, x, d);
        dst[0] = dst[1] = dst[2] = _to8(g, d);
        // The key is compared before the reduction to 8 bits, since several 16-bit values share
        // one 8-bit result.
        dst[3] = f.has_key && g == f.key[0] ? 0 : 255;
        break;
      }
      case 2: {
        const quint16 r = _sample(row, qint64(x) * 3, d), g = _sample(row, qint64(x) * 3 + 1, d),
                      b = _sample(row, qint64(x) * 3 + 2, d);
        dst[0] = _to8(r, d), dst[1] = _to8(g, d), dst[2] = _to8(b, d);
        dst[3] = f.has_key && r == f.key[0] && g == f.key[1] && b == f.key[2] ? 0 : 255;
        break;
      }
      case 3: {
        const int index = _sample(row, x, d);
        // An index beyond the palette names no colour: it stays clear.
        if (index < f.palette_size)
          std::memcpy(dst, f.palette[index], 4);
        else
          std::memset(dst, 0, 4);
        break;
      }
      case 4: {
        dst[0] = dst[1] = dst[2] = _to8(_sample(row, qint64(x) * 2, d), d);
        dst[3] = _to8(_sample(row, qint64(x) * 2 + 1, d), d);
        break;
      }
      default:
        for (int c = 0; c < 4; ++c) dst[c] = _to8(_sample(row, qint64(x) * 4 + c, d), d);
        break;
    }
  }
}

// One frame's compressed data as straight RGBA bytes of width x height (rows of width * 4).
bool _decode_frame(const QByteArray& packed, int width, int height, const PixelFormat& format,
                   std::vector<uchar>& raw, std::vector<uchar>& rgba) {
  const QList<Pass> passes = _passes(width, height, format.interlaced);
  const qint64 expected = _raw_size(passes, format);
  // Runs before the allocation, so a tiny chunk cannot claim a huge frame: 100 packed bytes allow
  // at most 100 * 1100 + 1024 = 111024.
  if (expected > packed.size() * kMaxInflateRatio + 1024) return false;
  raw.resize(size_t(expected));
  if (!_inflate_exact(packed, raw.data(), expected)) return false;
  rgba.assign(size_t(width) * size_t(height) * 4, 0);
  uchar* at = raw.data();
  for (const Pass& p : passes) {
    const qint64 stride = format.row_bytes(p.width);
    if (!_unfilter(at, stride, p.height, format.filter_step())) return false;
    for (int y = 0; y < p.height; ++y) {
      const uchar* row = at + qint64(y) * (stride + 1) + 1;
      // The pass offsets place each row in the full frame, and _convert_row then steps p.dx pixels
      // between columns.
      uchar* dst = rgba.data() + (qint64(p.y0 + y * p.dy) * width + p.x0) * 4;
      _convert_row(row, p.width, format, dst, p.dx);
    }
    at += qint64(p.height) * (stride + 1);
  }
  return true;
}

}  // namespace

std::optional<ApngAnimation> ApngReader::read(const QByteArray& bytes, QString* error) {
  // For failures that leave no frame to show. The chunk walk instead notes its trouble in damage
  // and stops, and the code after it decides whether enough was read.
  auto fail = [error](const QString& what) -> std::optional<ApngAnimation> {
    if (error) *error = what;
    return std::nullopt;
  };
  if (bytes.size() < 8 || std::memcmp(bytes.constData(), kSignature, 8) != 0)
    return fail(QStringLiteral("Not a PNG file"));
  const auto* base = reinterpret_cast<const uchar*>(bytes.constData());
  const qint64 size = bytes.size();
  int width = 0, height = 0;
  PixelFormat format;
  bool animated = false, ended = false, palette_seen = false;
  int announced = 0, plays = 0;
  quint32 sequence = 0;
  QByteArray idat;
  bool idat_in_animation = false, idat_seen = false;
  QList<FrameControl> frames;
  // Damage once the image data has begun ends the walk: the frames before it still show.
  QString damage;
  for (qint64 at = 8; at < size && !ended;) {
    if (size - at < 12) {
      damage = QStringLiteral("Truncated PNG chunk");
      break;
    }
    const quint32 length = _get32(base + at);
    // The check above keeps this subtraction from going below zero, and comparing with what is
    // left avoids adding a huge length to the position.
    if (length > quint32(size - at - 12)) {
      damage = QStringLiteral("Truncated PNG chunk");
      break;
    }
    const uchar* type = base + at + 4;
    const uchar* data = type + 4;
    const quint32 stored_crc = _get32(data + length);
    uLong crc = crc32(0L, type, 4);
    crc = crc32_z(crc, data, length);
    if (quint32(crc) != stored_crc) {
      damage = QStringLiteral("PNG checksum mismatch");
      break;
    }
    // Moves on before the chunk is handled, so the continue below goes straight to the next one.
    at += 12 + qint64(length);
    const QByteArray name(reinterpret_cast<const char*>(type), 4);
    // width stays 0 until a header is taken, so it doubles as the sign that one was seen.
    if (width == 0 && name != "IHDR") {
      damage = QStringLiteral("PNG header missing");
      break;
    }
    if (name == "IHDR") {
      if (width != 0 || length != 13) {
        damage = QStringLiteral("Damaged PNG header");
        break;
      }
      // Clamped before the cast, as values from 2^31 up would turn negative; the clamped value
      // still exceeds kMaxSide and is refused.
      width = int(qMin<quint32>(_get32(data), 1u << 30));
      height = int(qMin<quint32>(_get32(data + 4), 1u << 30));
      if (width < 1 || height < 1 || width > kMaxSide || height > kMaxSide) {
        damage = QStringLiteral("Invalid PNG size");
        break;
      }
      format.depth = data[8];
      format.color_type = data[9];
      format.channels = _channels(format.color_type);
      if (!_valid_depth(format.color_type, format.depth) || data[10] != 0 || data[11] != 0 || data[12] > 1) {
        damage = QStringLiteral("Damaged PNG header");
        break;
      }
      format.interlaced = data[12] == 1;
    } else if (name == "PLTE") {
      if (palette_seen || idat_seen || length % 3 != 0 || length == 0 || length > 256 * 3) {
        damage = QStringLiteral("Damaged PNG palette");
        break;
      }
      palette_seen = true;
      format.palette_size = int(length / 3);
      for (int i = 0; i < format.palette_size; ++i) {
        std::memcpy(format.palette[i], data + 3 * i, 3);
        format.palette[i][3] = 255;
      }
    } else if (name == "tRNS") {
      // Only before the image data; a malformed one is ignored, as the picture is still whole.
      if (idat_seen) continue;
      if (format.color_type == 3 && palette_seen) {
        // A short tRNS leaves the remaining entries opaque, and values beyond the palette are
        // dropped.
        for (quint32 i = 0; i < length && int(i) < format.palette_size; ++i) format.palette[i][3] = data[i];
      } else if (format.color_type == 0 && length == 2) {
        format.has_key = true;
        format.key[0] = _get16(data);
      } else if (format.color_type == 2 && length == 6) {
        format.has_key = true;
        for (int c = 0; c < 3; ++c) format.key[c] = _get16(data + 2 * c);
      }
    } else if (name == "acTL") {
      if (length != 8 || animated || idat_seen) {
        damage = QStringLiteral("Damaged animation header");
        break;
      }
      animated = true;
      announced = int(qMin<quint32>(_get32(data), quint32(INT32_MAX)));
      plays = int(qMin<quint32>(_get32(data + 4), quint32(INT32_MAX)));
      if (announced < 1) {
        damage = QStringLiteral("Damaged animation header");
        break;
      }
    } else if (name == "fcTL") {
      // The numbers must run 0, 1, 2 without a gap across fcTL and fdAT, which share this counter.
      if (length != 26 || _get32(data) != sequence++) {
        damage = QStringLiteral("Damaged frame header");
        break;
      }
      FrameControl f;
      const quint32 fw = _get32(data + 4), fh = _get32(data + 8), fx = _get32(data + 12),
                    fy = _get32(data + 16);
      // The offsets are tested first so that the subtractions cannot wrap, and no sum is formed
      // that could overflow. With width 100 and fx 60, fw may be at most 40.
      if (fw < 1 || fh < 1 || fx > quint32(width) || fy > quint32(height) || fw > quint32(width) - fx ||
          fh > quint32(height) - fy) {
        damage = QStringLiteral("A frame lies outside the image");
        break;
      }
      f.width = int(fw), f.height = int(fh), f.x = int(fx), f.y = int(fy);
      f.delay_num = _get16(data + 20);
      // A zero denominator stands for hundredths of a second, and callers can then divide by it.
      f.delay_den = _get16(data + 22) == 0 ? 100 : _get16(data + 22);
      f.dispose = data[24];
      f.blend = data[25];
      if (f.dispose > 2 || f.blend > 1) {
        damage = QStringLiteral("Damaged frame header");
        break;
      }
      // A control chunk ahead of IDAT makes the main image the first frame. Without one, the main
      // image is left out of the animation and the frames come from fdAT alone.
      if (!idat_seen && frames.isEmpty()) {
        if (f.x != 0 || f.y != 0 || f.width != width || f.height != height) {
          damage = QStringLiteral("The first frame must cover the image");
          break;
        }
        idat_in_animation = true;
      } else if (!idat_seen) {
        damage = QStringLiteral("Damaged frame order");
        break;
      }
      frames.append(f);
    } else if (name == "IDAT") {
      if (format.color_type == 3 && !palette_seen) {
        damage = QStringLiteral("PNG palette missing");
        break;
      }
      idat_seen = true;
      // One zlib stream may be split over several IDAT chunks at any byte, so they are joined
      // before inflating.
      idat.append(reinterpret_cast<const char*>(data), qsizetype(length));
    } else if (name == "fdAT") {
      // The last test refuses fdAT for a first frame that takes its pixels from IDAT.
      if (length < 4 || _get32(data) != sequence++ || frames.isEmpty() || !idat_seen ||
          (idat_in_animation && frames.size() == 1)) {
        damage = QStringLiteral("Damaged frame data");
        break;
      }
      frames.last().data.append(reinterpret_cast<const char*>(data + 4), qsizetype(length - 4));
    } else if (name == "IEND") {
      ended = true;
    }
  }
  if (!idat_seen) return fail(damage.isEmpty() ? QStringLiteral("PNG image data missing") : damage);
  const qint64 canvas_bytes = qint64(width) * height * 4;
  // Tests the main image even when it is no frame of the animation, and does so before the canvas
  // is allocated.
  if (_raw_size(_passes(width, height, format.interlaced), format) > idat.size() * kMaxInflateRatio + 1024)
    return fail(QStringLiteral("Damaged PNG image data"));
  if (idat_in_animation) frames.first().data = idat;
  // An acTL without any fcTL is a still picture to readers that know animations too.
  if (frames.isEmpty()) animated = false;
  if (!animated) {
    frames.clear();
    FrameControl only;
    only.width = width, only.height = height;
    only.data = idat;
    frames.append(only);
  }
  // Frames beyond the announced count are dropped.
  if (animated && frames.size() > announced) frames.resize(announced);
  if (animated && frames.size() < announced && damage.isEmpty())
    damage = QStringLiteral("Fewer frames than announced");
  // Each output frame holds a full canvas, whatever its own rectangle: at 1000 x 1000 that is
  // 4000000 bytes, so 134 frames fit.
  if (canvas_bytes * frames.size() > kMaxOutputBytes) return fail(QStringLiteral("The PNG is too large"));

  ApngAnimation out;
  out.size = QSize(width, height);
  out.loop_count = plays;
  out.animated = animated;
  out.announced_frames = animated ? announced : 1;
  QImage canvas(width, height, QImage::Format_RGBA8888);
  canvas.fill(Qt::transparent);
  QImage saved;
  std::vector<uchar> raw, pixels;
  const FrameControl* previous = nullptr;
  for (const FrameControl& f : frames) {
    // A frame that does not decode ends the list there, as later frames may build on its pixels.
    if (!_decode_frame(f.data, f.width, f.height, format, raw, pixels)) {
      if (damage.isEmpty()) damage = QStringLiteral("Damaged frame data");
      if (out.frames.isEmpty()) return fail(damage);
      break;
    }
    // The previous frame's disposal waits until now because its own output had to show it in
    // place.
    if (previous && previous->dispose == 1) {
      for (int y = previous->y; y < previous->y + previous->height; ++y)
        std::memset(canvas.scanLine(y) + previous->x * 4, 0, size_t(previous->width) * 4);
    } else if (previous && previous->dispose == 2 && !saved.isNull()) {
      canvas = saved;
    }
    // Taken after the earlier disposal and before drawing, so it holds exactly the backdrop to
    // bring back. Several such frames in a row all start from the same one.
    saved = f.dispose == 2 ? canvas.copy() : QImage();
    for (int y = 0; y < f.height; ++y) {
      const uchar* src = pixels.data() + qint64(y) * f.width * 4;
      uchar* dst = canvas.scanLine(f.y + y) + f.x * 4;
      if (f.blend == 0) {
        std::memcpy(dst, src, size_t(f.width) * 4);
        continue;
      }
      for (int x = 0; x < f.width; ++x, src += 4, dst += 4) {
        const int sa = src[3], da = dst[3];
        // Opaque source pixels and empty backdrops need no mixing; a fully clear source pixel
        // leaves the canvas as it is.
        if (sa == 255 || da == 0) {
          std::memcpy(dst, src, 4);
        } else if (sa > 0) {
          // Source-over for straight alpha, in integers. With sa 128 over da 255, keep is 32385
          // and oa 65025, so 200 over 100 gives 9799012 / 65025 = 150 and the alpha stays 255.
          const int keep = da * (255 - sa);  // scaled by 255
          const int oa = sa * 255 + keep;
          for (int c = 0; c < 3; ++c) dst[c] = uchar((src[c] * sa * 255 + dst[c] * keep + oa / 2) / oa);
          dst[3] = uchar((oa + 127) / 255);
        }
      }
    }
    // Copied because the next frame draws on the same canvas.
    out.frames.append(ApngAnimation::Frame{canvas.copy(), f.delay_num, f.delay_den});
    previous = &f;
  }
  out.damage = damage;
  // The text can be set although a result is returned, so success shows in the optional, not in an
  // empty error.
  if (error) *error = damage;
  return out;
}

bool ApngReader::announces_animation(const QByteArray& bytes) {
  if (bytes.size() < 8 || std::memcmp(bytes.constData(), kSignature, 8) != 0) return false;
  const auto* base = reinterpret_cast<const uchar*>(bytes.constData());
  for (qint64 at = 8; bytes.size() - at >= 12;) {
    const quint32 length = _get32(base + at);
    const uchar* type = base + at + 4;
    // Answers on the chunk type alone, without testing its checksum or frame count, so read may
    // still fail or find a still picture.
    if (std::memcmp(type, "acTL", 4) == 0) return true;
    if (std::memcmp(type, "IDAT", 4) == 0 || std::memcmp(type, "IEND", 4) == 0) return false;
    // Keeps the next step inside the data, so the type and length read there exist.
    if (length > quint32(bytes.size() - at - 12)) return false;
    at += 12 + qint64(length);
  }
  return false;
}
