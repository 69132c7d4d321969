/*
 * Decodes Radiance RGBE bytes into an opaque 8-bit RGBA image in one forward pass. read checks the
 * signature, skips header lines up to the empty one, parses the resolution line, then expands each
 * scanline into a reused buffer and converts it to a row. The helpers share the cursor pos and
 * advance it past what they consume, so they must be called in file order. Failures leave read
 * through _fail with a null image and a reason.
 */
#include "Platform/HdrReader.h"

#include <QRegularExpression>
#include <algorithm>
#include <cmath>
#include <vector>

namespace {

constexpr int kMaxSide = 16384;

QImage _fail(QString* error, const QString& reason) {
  if (error) *error = reason;
  return QImage();
}

// One header line (without its newline) from `pos`; false at the end of the bytes.
bool _line(const QByteArray& bytes, qsizetype& pos, QByteArray& out) {
  if (pos >= bytes.size()) return false;
  const qsizetype end = bytes.indexOf('\n', pos);
  // A header line longer than this is no header.
  if (end < 0 || end - pos > 4096) return false;
  out = bytes.mid(pos, end - pos);
  pos = end + 1;
  return true;
}

quint8 _to_8bit(int mantissa, int exponent) {
  if (exponent == 0) return 0;
  // The exponent is biased by 128 and the mantissa counts 256ths, hence 128 + 8. Mantissa 128 with
  // exponent 128 gives 128.5 / 256 = 0.502, stored as 128.
  const double v = (mantissa + 0.5) * std::ldexp(1.0, exponent - (128 + 8));
  return quint8(std::lround(std::clamp(v, 0.0, 1.0) * 255.0));
}

// The RGBE bytes of one scanline of `width` pixels into `rgbe` (4 per pixel).
bool _scanline(const QByteArray& bytes, qsizetype& pos, int width, std::vector<quint8>& rgbe) {
  const auto* data = reinterpret_cast<const quint8*>(bytes.constData());
  const qsizetype size = bytes.size();
  // Run coding is announced by the bytes 2, 2 and a big-endian width with its top bit clear;
  // anything else is read as flat pixels.
  const bool coded = width >= 8 && width <= 0x7fff && pos + 4 <= size && data[pos] == 2 &&
                     data[pos + 1] == 2 && (data[pos + 2] & 0x80) == 0;
  if (!coded) {
    if (size - pos < qsizetype(width) * 4) return false;
    std::copy(data + pos, data + pos + qsizetype(width) * 4, rgbe.begin());
    pos += qsizetype(width) * 4;
    return true;
  }
  if (((data[pos + 2] << 8) | data[pos + 3]) != width) return false;
  pos += 4;
  // Four planes, R, G, B and E, each coded in runs.
  for (int channel = 0; channel < 4; ++channel) {
    int x = 0;
    while (x < width) {
      if (pos >= size) return false;
      int count = data[pos++];
      // Above 128 is a run: 131 followed by 7 writes the value 7 three times. 1 to 128 is that
      // many literal bytes. Both branches check the count against the width before writing, which
      // keeps the index inside rgbe.
      if (count > 128) {
        count -= 128;
        if (x + count > width || pos >= size) return false;
        const quint8 value = data[pos++];
        for (int i = 0; i < count; ++i) rgbe[qsizetype(x++) * 4 + channel] = value;
      } else {
        if (count == 0 || x + count > width || size - pos < count) return false;
        for (int i = 0; i < count; ++i) rgbe[qsizetype(x++) * 4 + channel] = data[pos++];
      }
    }
  }
  return true;
}

}  // namespace

QImage HdrReader::read(const QByteArray& bytes, QString* error) {
  qsizetype pos = 0;
  QByteArray line;
  if (!_line(bytes, pos, line) || !(line.startsWith("#?RADIANCE") || line.startsWith("#?RGBE")))
    return _fail(error, QStringLiteral("not a Radiance picture"));
  while (true) {
    if (!_line(bytes, pos, line)) return _fail(error, QStringLiteral("the header does not end"));
    if (line.isEmpty()) break;
    if (line.startsWith("FORMAT=")) {
      if (line.trimmed() != "FORMAT=32-bit_rle_rgbe")
        return _fail(error,
                     QStringLiteral("unsupported pixel format %1").arg(QString::fromLatin1(line.mid(7))));
    }
  }
  if (!_line(bytes, pos, line)) return _fail(error, QStringLiteral("no resolution line"));
  // At most nine digits, so toInt cannot overflow before the range check.
  static const QRegularExpression resolution(QStringLiteral("^([-+])Y (\\d{1,9}) \\+X (\\d{1,9})$"));
  const QRegularExpressionMatch m = resolution.match(QString::fromLatin1(line.trimmed()));
  if (!m.hasMatch()) return _fail(error, QStringLiteral("unsupported resolution line"));
  const bool bottom_up = m.captured(1) == QLatin1String("+");
  const int height = m.captured(2).toInt();
  const int width = m.captured(3).toInt();
  if (width < 1 || height < 1 || width > kMaxSide || height > kMaxSide)
    return _fail(error, QStringLiteral("image size %1 x %2 out of range").arg(width).arg(height));
  // The fewest bytes a scanline can take: a run of 128 costs 2 bytes per plane.
  const qsizetype least_per_line =
      width >= 8 && width <= 0x7fff ? 4 + 4 * 2 * ((qsizetype(width) + 127) / 128) : qsizetype(width) * 4;
  // Tested before the image is allocated, so a few bytes cannot claim a huge picture. A width of
  // 200 needs at least 4 + 4 * 2 * 2 = 20 bytes per line.
  if ((bytes.size() - pos) / least_per_line < height)
    return _fail(error, QStringLiteral("the file is shorter than its %1 x %2 pixels").arg(width).arg(height));

  QImage image(width, height, QImage::Format_RGBA8888);
  if (image.isNull()) return _fail(error, QStringLiteral("out of memory"));
  std::vector<quint8> rgbe(size_t(width) * 4);
  for (int y = 0; y < height; ++y) {
    if (!_scanline(bytes, pos, width, rgbe))
      return _fail(error, QStringLiteral("scanline %1 is damaged").arg(y));
    uchar* row = image.scanLine(bottom_up ? height - 1 - y : y);
    for (int x = 0; x < width; ++x) {
      const quint8* p = &rgbe[size_t(x) * 4];
      row[x * 4 + 0] = _to_8bit(p[0], p[3]);
      row[x * 4 + 1] = _to_8bit(p[1], p[3]);
      row[x * 4 + 2] = _to_8bit(p[2], p[3]);
      row[x * 4 + 3] = 255;
    }
  }
  return image;
}
