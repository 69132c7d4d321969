#pragma once

#include <QByteArray>
#include <QCoreApplication>
#include <QImage>
#include <QList>
#include <QString>
#include <QVariantMap>
#include <optional>

class BinaryReader;
class Project;
class ZipArchive;

// Reads ".kvl" files, which come from outside: the archive layout and the legacy single-stream
// layout (the document on the first line, then raw pixels; plain or wrapped in one Zstandard
// frame). Every size comes from the checked document and every entry is read with exactly that
// size as its limit. A damaged document refuses the file and leaves the project as it was; a
// missing or damaged pixel entry is reported on the console and the rest opens.
class ProjectFileReader {
  Q_DECLARE_TR_FUNCTIONS(ProjectFileReader)
 public:
  enum class Status { OK, CANT_OPEN, NOT_ARCHIVE, CORRUPT_JSON, NOT_OBJECT, DAMAGED, NO_MEMORY };
  // Codes shown with their names in the open messages.
  static constexpr int ERR_FILE_CANT_OPEN = 12;
  static constexpr int ERR_FILE_CORRUPT = 16;
  static constexpr int ERR_PARSE_ERROR = 43;
  // "data.json" and the legacy first line are refused beyond this.
  static constexpr qint64 MAX_DOCUMENT_BYTES = qint64(256) << 20;
  static constexpr int MAX_SIDE = 16384;
  // No Zstandard frame expands more: a block holds at most 128 KiB and takes at least 4 bytes.
  static constexpr quint64 MAX_ZSTD_RATIO = 32768;

  // Reads "data.json" of an open archive. Every failure comes with its reason in *error: an
  // archive with two entries of one name is DAMAGED, a missing or broken "data.json" CORRUPT_JSON.
  static Status read_document(ZipArchive& archive, QVariantMap* document, QString* error = nullptr);
  // Builds the project from a document read by read_document and the archive's entries: cels
  // and sounds (through the document reader), then brushes, the tile-mode mask and the tiles.
  static Status read_archive(ZipArchive& archive, const QVariantMap& document, Project& project,
                             QString* error = nullptr);

  // The legacy stream's bytes: a Zstandard frame unwrapped, else the file as it is. No value
  // and *error when the file cannot be opened or the frame is damaged.
  static std::optional<QByteArray> open_legacy(const QString& path, QString* error = nullptr);
  static std::optional<QByteArray> legacy_data(const QByteArray& data, QString* error = nullptr);
  // The first line of the legacy stream as the document; the reader is left after it.
  static Status read_legacy_document(BinaryReader& stream, QVariantMap* document, QString* error = nullptr);
  // Cels, brushes and the mask from the rest of the stream.
  static Status read_legacy(BinaryReader& stream, const QVariantMap& document, Project& project,
                            QString* error = nullptr);

  // A whole file held in memory, archive or legacy, into project (the fuzz target's entrance).
  // Never throws: memory running out is NO_MEMORY with out_of_memory_text().
  static Status read_bytes(const QByteArray& data, Project& project, QString* error = nullptr);
  static QString out_of_memory_text();

 private:
  static Status _read_bytes(const QByteArray& data, Project& project, QString* error);
  static Status _parse_document(const QByteArray& json, const QString& what, QVariantMap* document,
                                QString* error);
  static bool _deserialize(Project& project, const QVariantMap& document, ZipArchive* archive,
                           BinaryReader* stream, QString* error);
  static void _read_brushes(Project& project, const QVariantMap& document, ZipArchive* archive,
                            BinaryReader* stream);
  static void _read_mask(Project& project, const QVariantMap& document, ZipArchive* archive,
                         BinaryReader* stream);
  // One list per tileset record, tile 0 first.
  // Fills the tile images of the tilesets the document made, then counts the tile uses.
  static void _read_tiles(Project& project, const QVariantMap& document, ZipArchive& archive);
};
