/*
 * Builds the entry names inside the project archive and opens project files in either of two
 * layouts. read and read_legacy wrap _read and _read_legacy, so that running out of memory ends as
 * a failed ReadResult. _read tries the archive layout first and passes the request to _read_legacy
 * when the file does not open as an archive. Both paths get the document first and only then fill
 * a project from it through ProjectFileReader.
 */
#include "Classes/KvlFile.h"

#include <QFile>
#include <QFileInfo>
#include <QUrl>
#include <new>

#include "Classes/Frame.h"
#include "Classes/Project.h"
#include "Classes/ProjectFileReader.h"
#include "Classes/ProjectFileWriter.h"
#include "Platform/BinaryReader.h"
#include "Platform/ZipArchive.h"

QString KvlFile::final_image_entry(int frame_index) {
  return QStringLiteral("image_data/final_images/%1").arg(frame_index + 1);
}

// Frame 0 and layer 2 give "image_data/frames/1/layer_3".
QString KvlFile::cel_entry(int frame_index, int layer_index) {
  return QStringLiteral("image_data/frames/%1/layer_%2").arg(frame_index + 1).arg(layer_index + 1);
}

QString KvlFile::indices_entry(int frame_index, int layer_index) {
  return QStringLiteral("image_data/frames/%1/indices_layer_%2").arg(frame_index + 1).arg(layer_index + 1);
}

// Brush, tile and sound indices go into the name as they are, without the +1 of frames and cels:
// brush 0 is "image_data/brushes/brush_0".
QString KvlFile::brush_entry(int brush_index) {
  return QStringLiteral("image_data/brushes/brush_%1").arg(brush_index);
}

QString KvlFile::tile_entry(int tileset_index, int tile_index) {
  return QStringLiteral("tilesets/%1/%2").arg(tileset_index).arg(tile_index);
}

QString KvlFile::audio_entry(int sound_index) { return AUDIO_PREFIX + QString::number(sound_index); }

bool KvlFile::is_stored_entry(const QString& name) {
  // Raw pixels compress well; PNG and sounds are compressed already.
  return name == PREVIEW_ENTRY || name == MIMETYPE_ENTRY || name.startsWith(AUDIO_PREFIX);
}

// The folder is cut off before decoding, so only the file name's own escapes are decoded. Only the
// last extension goes: "/art/my%20cat.v2.kvl" gives "my cat.v2".
QString KvlFile::project_name(const QString& path) {
  return QFileInfo(QUrl::fromPercentEncoding(QFileInfo(path).fileName().toUtf8())).completeBaseName();
}

// The reason is inserted last, so a "%1" inside it stays as text and is not taken for a
// placeholder.
QString KvlFile::_failed(const QString& reason) {
  return tr("File failed to open. Error code %1 (%2)").arg(ProjectFileReader::ERR_FILE_CORRUPT).arg(reason);
}

ReadResult KvlFile::read(const ReadRequest& request) {
  try {
    return _read(request);
  } catch (const std::bad_alloc&) {
    return ReadResult::failed(_failed(ProjectFileReader::out_of_memory_text()));
  }
}

ReadResult KvlFile::read_legacy(const ReadRequest& request) {
  try {
    return _read_legacy(request);
  } catch (const std::bad_alloc&) {
    return ReadResult::failed(_failed(ProjectFileReader::out_of_memory_text()));
  }
}

ReadResult KvlFile::_read(const ReadRequest& request) {
  // The probe tells a file that cannot be opened at all, reported with the system's own reason,
  // from one whose content is wrong. Without it a missing file would fall through to the legacy
  // reader.
  QFile probe(request.path);
  if (!probe.open(QIODevice::ReadOnly)) {
    return ReadResult::failed(tr("File failed to open. Error code %1 (%2)")
                                  .arg(ProjectFileReader::ERR_FILE_CANT_OPEN)
                                  .arg(probe.errorString()));
  }
  probe.close();
  ZipArchive archive;
  // Not being an archive is no error yet. The private function is enough here, because the catch
  // in read already covers it.
  if (!archive.open_file(request.path)) return _read_legacy(request);
  QVariantMap document;
  QString error;
  if (ProjectFileReader::read_document(archive, &document, &error) != ProjectFileReader::Status::OK)
    return ReadResult::failed(_failed(error));
  // A new project is made only once the document has been read, and starts without frames. A
  // project from the request is filled in place and returned as the same object.
  auto project = request.into
                     ? request.into
                     : std::make_shared<Project>(QList<std::shared_ptr<Frame>>{}, project_name(request.path));
  // A refused document leaves the project as it was.
  if (ProjectFileReader::read_archive(archive, document, *project, &error) != ProjectFileReader::Status::OK)
    return ReadResult::failed(_failed(error));
  return ReadResult::of(project, true);
}

ReadResult KvlFile::_read_legacy(const ReadRequest& request) {
  QString error;
  const auto bytes = ProjectFileReader::open_legacy(request.path, &error);
  if (!bytes) return ReadResult::failed(_failed(error));
  BinaryReader stream(*bytes);
  QVariantMap document;
  if (ProjectFileReader::read_legacy_document(stream, &document, &error) != ProjectFileReader::Status::OK)
    return ReadResult::failed(_failed(error));
  auto project = request.into
                     ? request.into
                     : std::make_shared<Project>(QList<std::shared_ptr<Frame>>{}, project_name(request.path));
  // The same stream serves both calls, so the document has to be read before the content.
  if (ProjectFileReader::read_legacy(stream, document, *project, &error) != ProjectFileReader::Status::OK)
    return ReadResult::failed(_failed(error));
  return ReadResult::of(project, true);
}

bool KvlFile::Writer::write(Project& project, const QString& path, bool include_blended, QString* error) {
  return ProjectFileWriter::write(project, path, include_blended, error) == ProjectFileWriter::Status::OK;
}
