/*
 * Turns the bytes of a project file into a filled Project. Both layouts go the same way: the JSON
 * text is parsed into a map, Project::deserialize builds the project from it, and the remaining
 * pixels are then added to what it built. The brush and mask readers serve both layouts and take
 * either an archive or a stream, with the other pointer null. Archive entries are found by name,
 * but the stream is read by position, so there the order of cels, brushes and mask is part of the
 * format. Once deserialize has accepted the document, unreadable pixels no longer change the
 * returned status.
 */
#include "Classes/ProjectFileReader.h"

#include <QBuffer>
#include <QDebug>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QRegularExpression>
#include <cstring>
#include <new>
#include <optional>

#include "Classes/KvlFile.h"
#include "Classes/Layers/LayerTileMap.h"
#include "Classes/Project.h"
#include "Classes/TileSetCustom.h"
#include "Platform/BinaryReader.h"
#include "Platform/Compression.h"
#include "Platform/ZipArchive.h"

namespace {

void _console(const QString& text) { qWarning().noquote() << text; }

// A positive integer member no larger than `limit`.
std::optional<int> _side(const QVariantMap& record, const char* key, int limit) {
  const QVariant v = record.value(QString::fromLatin1(key));
  bool ok = false;
  const double d = v.toDouble(&ok);
  // Fractions are refused by comparing with the truncated value: 12.5 becomes 12 and differs,
  // while 12.0 passes as 12. A missing key fails at ok.
  if (!ok || d < 1 || d > limit || d != double(qint64(d))) return std::nullopt;
  return int(d);
}

// A record that is no map turns into an empty one, so it ends like a record without sides: no
// value.
std::optional<QSize> _record_size(const QVariant& record, int limit) {
  const QVariantMap map = record.toMap();
  const auto w = _side(map, "size_x", limit);
  const auto h = _side(map, "size_y", limit);
  if (!w || !h) return std::nullopt;
  return QSize(*w, *h);
}

// The caller must have checked that bytes holds width * height * 4 bytes, since nothing is tested
// here. The result is a null image when QImage cannot allocate the size.
QImage _image_from_raw(const QByteArray& bytes, QSize size) {
  QImage image(size, QImage::Format_RGBA8888);
  if (image.isNull()) return image;
  const qsizetype row = qsizetype(size.width()) * 4;
  // Copied row by row because the source is tightly packed, while scanLine gives the place where
  // QImage keeps each row.
  for (int y = 0; y < size.height(); ++y)
    std::memcpy(image.scanLine(y), bytes.constData() + row * y, size_t(row));
  return image;
}

// Exactly w*h*4 bytes of one entry, else nothing (with a console line).
std::optional<QImage> _entry_image(ZipArchive& archive, const QString& name, QSize size) {
  const qint64 bytes = qint64(size.width()) * size.height() * 4;
  // Looked up first only to tell a missing entry from a damaged one in the message.
  if (archive.find(name) < 0) {
    _console(QString("Project file: %1 is missing.").arg(name));
    return std::nullopt;
  }
  // The expected size is also the read limit, so an entry that unpacks to more is not read in
  // full; a shorter one fails the size test.
  const auto data = archive.read_entry(name, bytes);
  if (!data || data->size() != bytes) {
    _console(QString("Project file: %1 is damaged or of the wrong size.").arg(name));
    return std::nullopt;
  }
  return _image_from_raw(*data, size);
}

// Never reads more than what is left of the stream, so a lying document cannot allocate more
// than the file holds.
std::optional<QImage> _stream_image(BinaryReader& stream, QSize size, const QString& what) {
  const qint64 bytes = qint64(size.width()) * size.height() * 4;
  if (bytes > stream.remaining()) {
    _console(QString("Project file: the stream ends before %1.").arg(what));
    // Moving to the end makes the later reads fail too. If 400 bytes are needed and 300 remain,
    // those 300 belong to this image, and a smaller image after it would otherwise be filled with
    // them.
    stream.seek(stream.size());
    return std::nullopt;
  }
  const QByteArray data = stream.read_bytes(bytes);
  if (data.size() != bytes) return std::nullopt;
  return _image_from_raw(data, size);
}

// The content size in the header of one Zstandard frame; nothing when it is not stated.
std::optional<quint64> _zstd_content_size(const QByteArray& data) {
  const auto* p = reinterpret_cast<const uchar*>(data.constData());
  // Four magic bytes, the descriptor and at least one byte more are needed before p may be read.
  if (data.size() < 6) return std::nullopt;
  const uchar descriptor = p[4];
  // The descriptor's two top bits give the width of the size field, bit 5 marks a single segment,
  // and the two lowest bits give the width of the dictionary number. Descriptor 0x60 means width
  // code 1, single segment and no dictionary.
  const int fcs_flag = descriptor >> 6;
  const bool single_segment = descriptor & 0x20;
  static constexpr int kDictBytes[4] = {0, 1, 2, 4};
  // The size field follows the window byte, which a single-segment frame does not have, and the
  // dictionary number. For 0x60 it starts at offset 5.
  int offset = 5 + (single_segment ? 0 : 1) + kDictBytes[descriptor & 3];
  static constexpr int kSizeBytes[4] = {0, 2, 4, 8};
  // Width code 0 has two meanings: one byte in a single-segment frame, otherwise no stated size.
  const int size_bytes = fcs_flag == 0 ? (single_segment ? 1 : 0) : kSizeBytes[fcs_flag];
  if (size_bytes == 0 || offset + size_bytes > data.size()) return std::nullopt;
  quint64 value = 0;
  // The field is little-endian, so it is put together from its last byte down.
  for (int i = size_bytes - 1; i >= 0; --i) value = (value << 8) | p[offset + i];
  // The two-byte form stores the size less 256: the bytes 00 01 read as 256 and mean 512.
  if (size_bytes == 2) value += 256;
  return value;
}

}  // namespace

ProjectFileReader::Status ProjectFileReader::read_document(ZipArchive& archive, QVariantMap* document,
                                                           QString* error) {
  // Which copy a reader would take is anybody's guess: the file is damaged.
  if (!archive.duplicate_names().isEmpty()) {
    if (error)
      *error = tr("the file is damaged: it holds \"%1\" twice").arg(archive.duplicate_names().first());
    return Status::DAMAGED;
  }
  // An entry that is missing, broken or longer than the limit ends in the same status as invalid
  // JSON; only the message tells them apart.
  const auto json = archive.read_entry(KvlFile::DOCUMENT_ENTRY, MAX_DOCUMENT_BYTES);
  if (!json) {
    if (error)
      *error = tr("the file is damaged: \"%1\" cannot be read (%2)")
                   .arg(KvlFile::DOCUMENT_ENTRY, archive.error_text());
    return Status::CORRUPT_JSON;
  }
  return _parse_document(*json, KvlFile::DOCUMENT_ENTRY, document, error);
}

// Shared by both layouts; what names the source in the messages. *document is written only on
// success, so after a failure the caller's map is unchanged.
ProjectFileReader::Status ProjectFileReader::_parse_document(const QByteArray& json, const QString& what,
                                                             QVariantMap* document, QString* error) {
  QJsonParseError parse_error{};
  const QJsonDocument doc = QJsonDocument::fromJson(json, &parse_error);
  if (parse_error.error != QJsonParseError::NoError) {
    if (error) {
      *error = tr("the file is damaged: \"%1\" is no valid JSON (%2 at byte %3)")
                   .arg(what, parse_error.errorString())
                   .arg(parse_error.offset);
    }
    return Status::CORRUPT_JSON;
  }
  // Valid JSON can still be a list, which has no keys to read.
  if (!doc.isObject()) {
    if (error) *error = tr("the file is damaged: \"%1\" holds no document").arg(what);
    return Status::NOT_OBJECT;
  }
  if (document) *document = doc.object().toVariantMap();
  return Status::OK;
}

// The one seam to the metadata document reader.
bool ProjectFileReader::_deserialize(Project& project, const QVariantMap& document, ZipArchive* archive,
                                     BinaryReader* stream, QString* error) {
  return project.deserialize(document, archive, stream, error);
}

ProjectFileReader::Status ProjectFileReader::read_archive(ZipArchive& archive, const QVariantMap& document,
                                                          Project& project, QString* error) {
  // Has to come first: it can still refuse the file, and it makes the tilesets that _read_tiles
  // fills. Given an archive, it leaves out LayerTileMap::finish_loading, which _read_tiles then
  // calls.
  if (!_deserialize(project, document, &archive, nullptr, error)) return Status::DAMAGED;
  _read_brushes(project, document, &archive, nullptr);
  _read_mask(project, document, &archive, nullptr);
  _read_tiles(project, document, archive);
  return Status::OK;
}

void ProjectFileReader::_read_brushes(Project& project, const QVariantMap& document, ZipArchive* archive,
                                      BinaryReader* stream) {
  const QVariantList records = document.value("brushes").toList();
  for (int k = 0; k < records.size(); ++k) {
    const auto size = _record_size(records[k], MAX_SIDE);
    // The entry number counts records, not the brushes made. If record 1 is skipped, record 2
    // still reads entry 2.
    const QString name = KvlFile::brush_entry(k);
    if (!size) {
      _console(QString("Project file: brush %1 has no valid size; skipped.").arg(k));
      continue;
    }
    const auto image = archive ? _entry_image(*archive, name, *size) : _stream_image(*stream, *size, name);
    if (image) project.brushes.append(*image);
  }
}

void ProjectFileReader::_read_mask(Project& project, const QVariantMap& document, ZipArchive* archive,
                                   BinaryReader* stream) {
  // Without both keys the document says nothing about a mask: the project's present one stays and
  // no bytes are taken from the stream.
  if (!document.contains("tile_mask") || !document.contains("has_mask")) return;
  if (!document.value("has_mask").toBool()) {
    project.tiles.reset_mask();
    return;
  }
  const auto size = _record_size(document.value("tile_mask"), MAX_SIDE);
  const QString& name = KvlFile::TILE_MASK_ENTRY;
  std::optional<QImage> mask;
  // A bad size leaves mask empty and so takes the same way out as unreadable pixels: a message and
  // a reset mask.
  if (size) mask = archive ? _entry_image(*archive, name, *size) : _stream_image(*stream, *size, name);
  if (!mask) {
    _console("Project file: the tile mask cannot be read; the whole tile counts.");
    project.tiles.reset_mask();
    return;
  }
  project.tiles.tile_mask = *mask;
  project.tiles.has_mask = true;
}

void ProjectFileReader::_read_tiles(Project& project, const QVariantMap& document, ZipArchive& archive) {
  const QVariantList records = document.value("tilesets").toList();
  // Number t stands for the record, the tileset built from it and the archive folder. The second
  // bound keeps t inside the list the project really has.
  for (int t = 0; t < records.size() && t < project.tilesets.size(); ++t) {
    TileSetCustom& tileset = *project.tilesets[t];
    const QVariantMap record = records[t].toMap();
    const QSize size = tileset.tile_size;
    bool ok = false;
    const double stated = record.value("tile_amount").toDouble(&ok);
    // Every tile has its own entry, so no honest file states more tiles than it has entries.
    qint64 amount = ok && stated >= 0 && stated == double(qint64(stated)) ? qint64(stated) : 0;
    // Every tile has an entry: tiles are made only for the entries present.
    const QString prefix = QString("tilesets/%1/").arg(t);
    qint64 present = 0;
    for (const auto& entry : archive.entries()) {
      if (entry.name.startsWith(prefix)) ++present;
    }
    // A record stating 500 tiles with 3 entries present is cut to 3, so a false number cannot make
    // the reader reserve tiles for nothing.
    if (amount > present) {
      _console(QString("Project file: tileset %1 states %2 tiles; only the entries present are read.")
                   .arg(t)
                   .arg(stated));
      amount = present;
    }
    // The tiles together stay within the bound on a document's images.
    const qint64 tile_bytes = qint64(qMax(size.width(), 1)) * qMax(size.height(), 1) * 4;
    // Takes the larger of the stated number and the tiles the tileset already has, because
    // deserialize may have made tiles of its own. Over the limit, both are cut to the number that
    // fits.
    if (qMax<qint64>(amount, tileset.tile_count()) * tile_bytes > Project::max_document_image_bytes) {
      _console(QString("Project file: the tiles of tileset %1 exceed the image limit; the rest is left out.")
                   .arg(t));
      amount = Project::max_document_image_bytes / tile_bytes;
      tileset.truncate_tiles(int(amount));
    }
    tileset.reserve_tiles(int(amount));
    const QVariantMap data = record.value("tile_data").toMap();
    for (int j = 0; j < tileset.tile_count(); ++j) {
      // A tile of another size says so in its record.
      QSize own = size;
      if (const auto stated_size =
              TileSetCustom::parse_vector(data.value(QString::number(j)).toMap().value("size").toString())) {
        // A tile's own size may take as many bytes as a regular tile, or 4 * MAX_SIDE = 65536 if
        // that is more. In a 16 by 16 tileset a 128 by 128 tile just fits, while 129 by 128 needs
        // 66048 bytes and falls back to the regular size.
        if (stated_size->x() >= 1 && stated_size->y() >= 1 && stated_size->x() <= MAX_SIDE &&
            stated_size->y() <= MAX_SIDE &&
            qint64(stated_size->x()) * stated_size->y() * 4 <= qMax<qint64>(tile_bytes, 4 * MAX_SIDE))
          own = QSize(stated_size->x(), stated_size->y());
      }
      const QString name = KvlFile::tile_entry(t, j);
      std::optional<QImage> image;
      // A tile without an entry stays empty with no message; a damaged entry is reported by
      // _entry_image. Either way the tile gets a transparent image of the regular size, so no tile
      // is left without one.
      if (archive.find(name) >= 0) image = _entry_image(archive, name, own);
      if (!image) {
        image = QImage(size, QImage::Format_RGBA8888);
        image->fill(Qt::transparent);
      }
      tileset.tile(j).image = std::make_shared<QImage>(*image);
    }
    // The hashes made in Project::deserialize were those of empty tiles, so they are made again
    // now that the images are in.
    tileset.rehash_tiles();
  }
  // Runs once, after the last tileset, because the tilemaps need the finished tile images.
  LayerTileMap::finish_loading(project);
}

std::optional<QByteArray> ProjectFileReader::legacy_data(const QByteArray& data, QString* error) {
  static const QByteArray kZstdMagic("\x28\xb5\x2f\xfd", 4);
  // Bytes without the Zstandard magic pass through unchanged. Whether they are a project at all
  // shows only when the first line is parsed.
  if (!data.startsWith(kZstdMagic)) return data;
  const auto size = _zstd_content_size(data);
  // The stated size is checked before anything is allocated: no document holds more than its
  // text and the image bound, and no frame expands more than MAX_ZSTD_RATIO times.
  const quint64 limit = qMin(quint64(MAX_DOCUMENT_BYTES) + quint64(Project::max_document_image_bytes),
                             quint64(data.size()) * MAX_ZSTD_RATIO);
  std::optional<QByteArray> raw;
  // A frame that states no size is refused like one that states too much. For a frame of 1000
  // bytes the ratio allows at most 32768000.
  if (size && *size <= limit) raw = Compression::decompress(data, qsizetype(*size));
  if (!raw && error)
    *error = tr("the file is damaged: its compressed stream is broken or states a false size");
  return raw;
}

std::optional<QByteArray> ProjectFileReader::open_legacy(const QString& path, QString* error) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) {
    if (error)
      *error = tr("File failed to open. Error code %1 (%2)").arg(ERR_FILE_CANT_OPEN).arg(file.errorString());
    return std::nullopt;
  }
  // An empty file is no failure at this point: it gives an empty array, which the JSON parser
  // refuses later.
  return legacy_data(file.readAll(), error);
}

ProjectFileReader::Status ProjectFileReader::read_legacy_document(BinaryReader& stream, QVariantMap* document,
                                                                  QString* error) {
  const qint64 start = stream.position();
  // The head is read through a sub-reader, so the stream itself stays at start until the length of
  // the line is known.
  const QByteArray head = stream.sub_reader(start, qMin(stream.remaining(), MAX_DOCUMENT_BYTES))
                              .read_bytes(qMin(stream.remaining(), MAX_DOCUMENT_BYTES));
  const qsizetype end = head.indexOf('\n');
  const QByteArray line = end >= 0 ? head.left(end) : head;
  // Steps over the newline as well, because the pixels begin right after it: a newline at 120
  // means a skip of 121. Without a newline the whole head is taken as the document and skipped.
  stream.skip(end >= 0 ? end + 1 : head.size());
  return _parse_document(line, tr("the first line"), document, error);
}

ProjectFileReader::Status ProjectFileReader::read_legacy(BinaryReader& stream, const QVariantMap& document,
                                                         Project& project, QString* error) {
  // The stream must stand where read_legacy_document left it. The cels are consumed in this call,
  // which puts the stream at the first brush. There is no tile step here, as deserialize finishes
  // the tilemaps itself when it has no archive.
  if (!_deserialize(project, document, nullptr, &stream, error)) return Status::DAMAGED;
  _read_brushes(project, document, nullptr, &stream);
  _read_mask(project, document, nullptr, &stream);
  return Status::OK;
}

ProjectFileReader::Status ProjectFileReader::read_bytes(const QByteArray& data, Project& project,
                                                        QString* error) {
  try {
    // Parsing, unpacking and building all run inside this one call, so a failed allocation in any
    // of them ends in the handler below.
    return _read_bytes(data, project, error);
  } catch (const std::bad_alloc&) {
    if (error) *error = out_of_memory_text();
    return Status::NO_MEMORY;
  }
}

QString ProjectFileReader::out_of_memory_text() { return tr("not enough memory to open this file"); }

ProjectFileReader::Status ProjectFileReader::_read_bytes(const QByteArray& data, Project& project,
                                                         QString* error) {
  ZipArchive archive;
  QVariantMap document;
  // The archive layout is tried first, and whatever does not open as one is taken for the legacy
  // layout. Once the archive has opened, its status is final and the legacy way is not tried.
  if (archive.open_buffer(data)) {
    const Status status = read_document(archive, &document, error);
    return status == Status::OK ? read_archive(archive, document, project, error) : status;
  }
  const auto bytes = legacy_data(data, error);
  // A broken or oversized Zstandard frame ends here, before any document exists and with the
  // project untouched.
  if (!bytes) return Status::CANT_OPEN;
  BinaryReader stream(*bytes);
  const Status status = read_legacy_document(stream, &document, error);
  return status == Status::OK ? read_legacy(stream, document, project, error) : status;
}
