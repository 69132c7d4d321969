/*
 * Turns the copied pixels, their mask, the rectangle and the offset into one byte string and back,
 * and keeps that string in a file. The put helpers append little-endian values in the order in
 * which from_bytes reads them, so a change on one side needs the same change on the other. Writing
 * converts both images to a fixed format; reading accepts just those formats and returns a record
 * once all four entries have been seen.
 */
#include "Classes/ClipboardRecord.h"

#include <QFile>
#include <QSaveFile>
#include <QtEndian>
#include <cmath>
#include <cstring>

#include "Platform/BinaryReader.h"

namespace {
const QByteArray MAGIC("KVCLIP");
enum Kind : quint8 { IMAGE = 1, RECT = 2, POINT = 3 };
// The file is small; more bytes than four full-size images can hold is not a clipboard file.
constexpr qint64 MAX_FILE_BYTES = qint64(ClipboardRecord::MAX_SIDE) * ClipboardRecord::MAX_SIDE * 5 + 4096;

template <typename T>
void put(QByteArray& out, T value) {
  // On a little-endian machine this changes nothing; on a big-endian one it swaps the bytes, so
  // the file is the same on both.
  T le = qToLittleEndian(value);
  out.append(reinterpret_cast<const char*>(&le), sizeof(T));
}

void put_f64(QByteArray& out, double v) {
  // The bits are copied with memcpy because reading a double through an integer pointer is
  // undefined behaviour.
  quint64 bits;
  std::memcpy(&bits, &v, sizeof bits);
  put<quint64>(out, bits);
}

void put_key(QByteArray& out, const char* key, Kind kind) {
  const QByteArray k(key);
  put<quint8>(out, quint8(k.size()));
  out.append(k);
  put<quint8>(out, kind);
}

void put_image(QByteArray& out, const QImage& image) {
  const int bpp = image.depth() / 8;
  put<quint32>(out, quint32(image.width()));
  put<quint32>(out, quint32(image.height()));
  put<quint32>(out, quint32(image.format()));
  put<quint64>(out, quint64(qint64(image.width()) * image.height() * bpp));
  // QImage pads each row to a multiple of 4 bytes, so a grey row of 5 pixels takes 8 bytes in
  // memory. Writing row by row leaves the padding out.
  for (int y = 0; y < image.height(); ++y)
    out.append(reinterpret_cast<const char*>(image.constScanLine(y)), qsizetype(image.width()) * bpp);
}

bool finite_within(double v) { return std::isfinite(v) && std::abs(v) <= ClipboardRecord::MAX_COORDINATE; }

// Only the formats copy writes.
std::optional<QImage> read_image(BinaryReader& r, QImage::Format wanted) {
  const quint32 w = r.u32(), h = r.u32(), format = r.u32();
  const quint64 count = r.u64();
  if (!r.ok() || format != quint32(wanted)) return std::nullopt;
  if (w < 1 || h < 1 || w > quint32(ClipboardRecord::MAX_SIDE) || h > quint32(ClipboardRecord::MAX_SIDE))
    return std::nullopt;
  const int bpp = wanted == QImage::Format_Grayscale8 ? 1 : 4;
  const quint64 row = quint64(w) * bpp;
  // The stated count must match the sides exactly, which bounds it before the cast: 10 x 4 RGBA
  // pixels need 160 bytes. Testing it against the bytes left keeps a short file from causing a
  // large allocation below.
  if (count != row * h || qint64(count) > r.remaining()) return std::nullopt;
  QImage image(int(w), int(h), wanted);
  if (image.isNull()) return std::nullopt;
  for (quint32 y = 0; y < h; ++y) {
    const QByteArray bytes = r.read_bytes(qint64(row));
    if (!r.ok()) return std::nullopt;
    std::memcpy(image.scanLine(int(y)), bytes.constData(), size_t(row));
  }
  return image;
}
}  // namespace

QByteArray ClipboardRecord::to_bytes() const {
  QByteArray out = MAGIC;
  put<quint16>(out, VERSION);
  put<quint16>(out, 4);
  put_key(out, "image", IMAGE);
  put_image(out, image.convertToFormat(QImage::Format_RGBA8888));
  put_key(out, "selection_map", IMAGE);
  put_image(out, selection_map.convertToFormat(QImage::Format_Grayscale8));
  put_key(out, "big_bounding_rectangle", RECT);
  for (double v : {big_bounding_rectangle.x(), big_bounding_rectangle.y(), big_bounding_rectangle.width(),
                   big_bounding_rectangle.height()})
    put_f64(out, v);
  put_key(out, "selection_offset", POINT);
  put_f64(out, selection_offset.x());
  put_f64(out, selection_offset.y());
  return out;
}

std::optional<ClipboardRecord> ClipboardRecord::from_bytes(const QByteArray& bytes) {
  if (bytes.size() > MAX_FILE_BYTES) return std::nullopt;
  BinaryReader r(bytes);
  if (r.read_bytes(MAGIC.size()) != MAGIC) return std::nullopt;
  const quint16 version = r.u16(), count = r.u16();
  if (!r.ok() || version != VERSION) return std::nullopt;
  ClipboardRecord record;
  bool has_image = false, has_mask = false, has_rect = false, has_offset = false;
  // Entries may come in any order, and a repeated key replaces the earlier value.
  for (int i = 0; i < count; ++i) {
    const quint8 key_length = r.u8();
    const QByteArray key = r.read_bytes(key_length);
    const quint8 kind = r.u8();
    if (!r.ok()) return std::nullopt;
    if (kind == IMAGE) {
      if (key == "image" || key == "selection_map") {
        const bool is_mask = key == "selection_map";
        auto image = read_image(r, is_mask ? QImage::Format_Grayscale8 : QImage::Format_RGBA8888);
        if (!image) return std::nullopt;
        (is_mask ? record.selection_map : record.image) = *image;
        (is_mask ? has_mask : has_image) = true;
      } else {
        // An unknown image entry: skip it by its own byte count.
        r.skip(12);
        // The 12 bytes just skipped are the u32 width, height and format. The byte count is tested
        // against the bytes left before it is cast to a signed number.
        const quint64 n = r.u64();
        if (!r.ok() || n > quint64(r.remaining()) || !r.skip(qint64(n))) return std::nullopt;
      }
    } else if (kind == RECT) {
      double v[4];
      for (double& d : v) d = r.f64();
      if (!r.ok()) return std::nullopt;
      if (key == "big_bounding_rectangle") {
        for (double d : v) {
          if (!finite_within(d)) return std::nullopt;
        }
        if (v[2] < 0 || v[3] < 0) return std::nullopt;
        record.big_bounding_rectangle = QRectF(v[0], v[1], v[2], v[3]);
        has_rect = true;
      }
    } else if (kind == POINT) {
      const double x = r.f64(), y = r.f64();
      if (!r.ok()) return std::nullopt;
      if (key == "selection_offset") {
        if (!finite_within(x) || !finite_within(y) || x > 0 || y > 0) return std::nullopt;
        record.selection_offset = QPointF(x, y);
        has_offset = true;
      }
    } else {
      // The length of a value of another kind can't be known, so the entries after it can't be
      // found.
      return std::nullopt;
    }
  }
  if (!has_image || !has_mask || !has_rect || !has_offset) return std::nullopt;
  return record;
}

bool ClipboardRecord::save(const QString& path, QString* error) const {
  QSaveFile file(path);
  const QByteArray bytes = to_bytes();
  // QSaveFile writes to a temporary file that takes the target's place in commit, so a failed open
  // or write leaves the target alone. A short write counts as a failure.
  if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
    if (error) *error = file.errorString();
    return false;
  }
  return true;
}

std::optional<ClipboardRecord> ClipboardRecord::load(const QString& path) {
  QFile file(path);
  // The size is tested before readAll, so an oversized file is not loaded into memory.
  if (!file.open(QIODevice::ReadOnly) || file.size() > MAX_FILE_BYTES) return std::nullopt;
  return from_bytes(file.readAll());
}
