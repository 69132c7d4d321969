#include "Platform/StillImageLoader.h"

#include <ImfArray.h>
#include <ImfIO.h>
#include <ImfRgbaFile.h>

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <exception>
#include <stdexcept>

#include "Platform/HdrReader.h"

namespace {

// The largest decode Qt may allocate: a 16384 x 16384 picture of four bytes.
constexpr int kAllocationLimitMb = 1024;

StillImageLoader::Result _failed(const QString& reason) { return {QImage(), reason}; }

bool _side_ok(QSize size) {
  return size.width() >= 1 && size.height() >= 1 && size.width() <= StillImageLoader::MAX_SIDE &&
         size.height() <= StillImageLoader::MAX_SIDE;
}

StillImageLoader::Result _read_with(QImageReader& reader) {
  reader.setAllocationLimit(kAllocationLimitMb);
  // Known before decoding for every raster plugin; a picture too large is refused unread.
  const QSize announced = reader.size();
  if (announced.isValid() && !_side_ok(announced))
    return _failed(
        QStringLiteral("image size %1 x %2 out of range").arg(announced.width()).arg(announced.height()));
  QImage image;
  if (!reader.read(&image) || image.isNull()) return _failed(reader.errorString());
  if (!_side_ok(image.size()))
    return _failed(QStringLiteral("image size %1 x %2 out of range").arg(image.width()).arg(image.height()));
  return {image, QString()};
}

// Qt's TGA plugin reads only files that end in the version 2 footer. Older files are the same
// picture without it, so they read once the footer (no extension, no developer area) is added.
QByteArray _with_tga_footer(const QByteArray& bytes) {
  static const char kFooter[26] = {0,   0,   0,   0,   0,   0,   0,   0,   'T', 'R', 'U', 'E', 'V',
                                   'I', 'S', 'I', 'O', 'N', '-', 'X', 'F', 'I', 'L', 'E', '.', '\0'};
  if (bytes.size() < 18 || bytes.endsWith(QByteArray(kFooter + 8, 18))) return QByteArray();
  return bytes + QByteArray(kFooter, 26);
}

StillImageLoader::Result _read_tga(const QByteArray& bytes) {
  QBuffer buffer;
  buffer.setData(bytes);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer, "TGA");
  reader.setDecideFormatFromContent(false);
  return _read_with(reader);
}

// The bytes as an OpenEXR stream, so that a file is read once and the size check sees it all.
class _MemoryStream : public Imf::IStream {
 public:
  explicit _MemoryStream(const QByteArray& bytes) : Imf::IStream("memory"), _bytes(bytes) {}
  bool read(char c[], int n) override {
    if (n < 0 || _pos + n > quint64(_bytes.size())) throw std::runtime_error("read past the end");
    std::memcpy(c, _bytes.constData() + _pos, size_t(n));
    _pos += quint64(n);
    return _pos < quint64(_bytes.size());
  }
  uint64_t tellg() override { return _pos; }
  void seekg(uint64_t pos) override {
    if (pos > quint64(_bytes.size())) throw std::runtime_error("seek past the end");
    _pos = pos;
  }

 private:
  const QByteArray& _bytes;
  quint64 _pos = 0;
};

quint8 _half_to_8bit(float v) {
  if (!std::isfinite(v)) v = v > 0 ? 1.0f : 0.0f;
  return quint8(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f));
}

StillImageLoader::Result _read_exr(const QByteArray& bytes) {
  try {
    _MemoryStream stream(bytes);
    Imf::RgbaInputFile file(stream);
    const Imath::Box2i window = file.dataWindow();
    const qint64 width = qint64(window.max.x) - window.min.x + 1;
    const qint64 height = qint64(window.max.y) - window.min.y + 1;
    if (width < 1 || height < 1 || width > StillImageLoader::MAX_SIDE || height > StillImageLoader::MAX_SIDE)
      return _failed(QStringLiteral("image size %1 x %2 out of range").arg(width).arg(height));
    // No compression of the format packs more than about a thousand to one: a small file cannot
    // ask for a huge buffer.
    if (width * height * qint64(sizeof(Imf::Rgba)) > qint64(bytes.size()) * 2048)
      return _failed(QStringLiteral("the file is too short for its size"));
    Imf::Array2D<Imf::Rgba> pixels(height, width);
    file.setFrameBuffer(&pixels[0][0] - window.min.x - window.min.y * width, 1, size_t(width));
    file.readPixels(window.min.y, window.max.y);
    QImage image(int(width), int(height), QImage::Format_RGBA8888);
    if (image.isNull()) return _failed(QStringLiteral("out of memory"));
    for (int y = 0; y < height; ++y) {
      uchar* row = image.scanLine(y);
      for (int x = 0; x < width; ++x) {
        const Imf::Rgba& p = pixels[y][x];
        row[x * 4 + 0] = _half_to_8bit(p.r);
        row[x * 4 + 1] = _half_to_8bit(p.g);
        row[x * 4 + 2] = _half_to_8bit(p.b);
        row[x * 4 + 3] = _half_to_8bit(p.a);
      }
    }
    return {image, QString()};
  } catch (const std::exception& e) {
    return _failed(QString::fromLocal8Bit(e.what()));
  }
}

}  // namespace

StillImageLoader::Result StillImageLoader::load_from_data(const QByteArray& bytes, const char* format) {
  const QByteArray name = QByteArray(format).toUpper();
  if (name == "HDR") {
    QString error;
    QImage image = HdrReader::read(bytes, &error);
    return {image, error};
  }
  if (name == "EXR") {
    return _read_exr(bytes);
  }
  if (name == "TGA") {
    const Result plain = _read_tga(bytes);
    if (plain.ok()) return plain;
    const QByteArray footed = _with_tga_footer(bytes);
    return footed.isEmpty() ? plain : _read_tga(footed);
  }
  QBuffer buffer;
  buffer.setData(bytes);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer, name);
  reader.setDecideFormatFromContent(false);
  return _read_with(reader);
}

StillImageLoader::Result StillImageLoader::load(const QString& path) {
  const QString extension = QFileInfo(path).suffix().toLower();
  if (extension == QLatin1String("hdr") || extension == QLatin1String("exr")) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return _failed(file.errorString());
    // A real picture of the largest size fits in this; anything longer is no picture of ours.
    if (file.size() > qint64(4) << 30) return _failed(QStringLiteral("the file is too large"));
    return load_from_data(file.readAll(), extension == QLatin1String("hdr") ? "HDR" : "EXR");
  }
  // The extension's plugin first, then the content: a truecolour TGA starts like a cursor file,
  // which the icon plugin would take by content alone.
  QImageReader reader(path);
  const Result result = _read_with(reader);
  if (result.ok() || extension != QLatin1String("tga")) return result;
  // A TGA without the version 2 footer (the header's sides were checked above if Qt read them).
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly) || file.size() > qint64(kAllocationLimitMb) << 20) return result;
  const QByteArray footed = _with_tga_footer(file.readAll());
  return footed.isEmpty() ? result : _read_tga(footed);
}
