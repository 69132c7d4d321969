#pragma once

#include <QByteArray>
#include <QCoreApplication>
#include <QImage>
#include <QList>
#include <QSize>
#include <QString>
#include <utility>

class Project;

// Writes a project as a ".kvl" archive (entries named by KvlFile): the document, the mime type,
// the preview, then the raw pixel, index, brush, tile-mask, tile and sound entries. No entry carries its own
// size; the reader takes every size from the document. The file is replaced atomically (ZipWriter): on any
// failure the old file stays as it was.
class ProjectFileWriter {
  Q_DECLARE_TR_FUNCTIONS(ProjectFileWriter)
 public:
  static constexpr int PREVIEW_SIDE = 256;

  // REFUSED: the document is one the reader would refuse (a project without layers or frames).
  enum class Status { OK, NO_DOCUMENT, NO_JSON, REFUSED, WRITE_FAILED };
  // Error codes shown in the save message with their names.
  static constexpr int ERR_FILE_CANT_WRITE = 19;

  using Entries = QList<std::pair<QString, QByteArray>>;

  // Every entry in write order; NO_DOCUMENT or NO_JSON leave `entries` empty.
  // include_blended adds each frame's composite.
  static Status build_entries(Project& project, bool include_blended, Entries& entries);
  // Builds and writes; `error` receives the user-facing message on failure.
  static Status write(Project& project, const QString& path, bool include_blended, QString* error = nullptr);
  // Why the reader would refuse the project's document, empty when it would open.
  static QString refusal(const Project& project, const QVariantMap& document);

  // The preview's size: the longer side 256, the other scaled and cut to a whole number (at
  // least 1, so that an extremely elongated canvas still gives an image).
  static QSize preview_size(QSize canvas);
  // Rows top to bottom without padding, 4 bytes per pixel (RGBA8888) or 1 (Grayscale8).
  static QByteArray raw_bytes(const QImage& image);

 private:
  static QVariantMap _document(Project& project);
  static QImage _composite(Project& project, int frame);
};
