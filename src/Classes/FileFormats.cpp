/*
 * Keeps one process-wide registry that maps file extensions and export format ids to the objects
 * that read, write or export them. Each kind sits in a list whose order is its priority: the plain
 * add methods put an entry in front, the builtin ones at the back, and lookups walk from front to
 * back. Extensions go through the same normalization when they are stored and when they are asked
 * for. Objects are told apart by address, so adding one again moves it instead of listing it
 * twice.
 */
#include "Classes/FileFormats.h"

#include <QCoreApplication>
#include <QFileInfo>

#include "Classes/AnimationExporters/AnimatedFileExporter.h"
#include "Classes/AnimationExporters/VideoExporter.h"
#include "Classes/KvlFile.h"
#include "Classes/StillImageExporter.h"

namespace {

// Matches by address, so it drops every entry that holds this object, and the registry's share of
// it with them. The add methods call it while their own shared pointer still keeps the object
// alive.
template <typename List, typename T>
void _remove(List& list, const T* item) {
  list.removeIf([item](const auto& entry) { return entry.item.get() == item; });
}

QStringList _normalized(const QStringList& extensions) {
  QStringList out;
  for (const QString& e : extensions) out.append(FileFormats::normalized_extension(e));
  return out;
}

}  // namespace

// Only the last part of the path is shown: /a/b.xyz gives b.xyz. The name is filled in before the
// reason is appended, so a percent sign in the reason is not taken for a placeholder.
ReadResult ReadResult::failed_to_load(const QString& path, const QString& reason) {
  return failed(
      QCoreApplication::translate("OpenSave", "Can't load file '%1'.").arg(QFileInfo(path).fileName()) +
      QStringLiteral("\n") + reason);
}

FileFormats& FileFormats::instance() {
  static FileFormats registry;
  return registry;
}

FileFormats::FileFormats() {
  add_reader(std::make_shared<KvlFile::Reader>(), {KvlFile::EXTENSION});
  add_writer(std::make_shared<KvlFile::Writer>(), {KvlFile::EXTENSION});
  add_exporter(std::make_shared<StillImageExporter>(), {StillImageExporter::PNG, StillImageExporter::WEBP,
                                                        StillImageExporter::JPEG, StillImageExporter::EXR});
  add_exporter(std::make_shared<AnimatedFileExporter>(),
               {AnimatedFileExporter::GIF, AnimatedFileExporter::APNG});
  add_exporter(std::make_shared<VideoExporter>(), {VideoExporter::MP4, VideoExporter::AVI, VideoExporter::OGV,
                                                   VideoExporter::MKV, VideoExporter::WEBM});
}

// Trimming comes before the dot test, since a leading space would hide the dot: " .PNG " becomes
// "png". A single dot is removed, so "..png" becomes ".png".
QString FileFormats::normalized_extension(const QString& extension) {
  QString e = extension.trimmed().toLower();
  if (e.startsWith('.')) e.remove(0, 1);
  return e;
}

void FileFormats::add_reader(std::shared_ptr<FileReader> reader, const QStringList& extensions) {
  if (!reader) return;
  _remove(_readers, reader.get());
  _readers.prepend({std::move(reader), _normalized(extensions)});
}

void FileFormats::add_builtin_reader(std::shared_ptr<FileReader> reader, const QStringList& extensions) {
  if (!reader) return;
  _remove(_readers, reader.get());
  // Appending keeps builtin readers in the order they were registered, the first one being asked
  // first.
  _readers.append({std::move(reader), _normalized(extensions)});
}

void FileFormats::remove_reader(const FileReader* reader) { _remove(_readers, reader); }

QList<std::shared_ptr<FileReader>> FileFormats::readers_for(const QString& extension) const {
  const QString key = normalized_extension(extension);
  QList<std::shared_ptr<FileReader>> named, fallback;
  for (const auto& entry : _readers) {
    // An empty key never matches by name, so a file without an extension goes to the fallback
    // readers.
    if (!key.isEmpty() && entry.keys.contains(key)) named.append(entry.item);
    if (entry.keys.isEmpty()) fallback.append(entry.item);
  }
  return named.isEmpty() ? fallback : named;
}

// Fallback readers do not count here: false can go with a non-empty list from readers_for.
bool FileFormats::has_reader_for(const QString& extension) const {
  const QString key = normalized_extension(extension);
  for (const auto& entry : _readers) {
    if (!key.isEmpty() && entry.keys.contains(key)) return true;
  }
  return false;
}

void FileFormats::add_image_reader(std::shared_ptr<ImageReader> reader) {
  if (!reader) return;
  _image_readers.removeAll(reader);
  _image_readers.prepend(std::move(reader));
}

void FileFormats::add_builtin_image_reader(std::shared_ptr<ImageReader> reader) {
  if (!reader) return;
  _image_readers.removeAll(reader);
  _image_readers.append(std::move(reader));
}

void FileFormats::remove_image_reader(const ImageReader* reader) {
  _image_readers.removeIf([reader](const auto& item) { return item.get() == reader; });
}

QList<std::shared_ptr<ImageReader>> FileFormats::image_readers() const { return _image_readers; }

void FileFormats::add_writer(std::shared_ptr<ProjectWriter> writer, const QStringList& extensions) {
  if (!writer) return;
  _remove(_writers, writer.get());
  _writers.prepend({std::move(writer), _normalized(extensions)});
}

void FileFormats::remove_writer(const ProjectWriter* writer) { _remove(_writers, writer); }

std::shared_ptr<ProjectWriter> FileFormats::writer_for(const QString& extension) const {
  const QString key = normalized_extension(extension);
  for (const auto& entry : _writers) {
    if (entry.keys.contains(key)) return entry.item;
  }
  return nullptr;
}

void FileFormats::add_exporter(std::shared_ptr<FileExporter> exporter, const QList<int>& formats) {
  if (!exporter) return;
  _remove(_exporters, exporter.get());
  _exporters.prepend({std::move(exporter), formats});
}

void FileFormats::remove_exporter(const FileExporter* exporter) { _remove(_exporters, exporter); }

std::shared_ptr<FileExporter> FileFormats::exporter_for(int format) const {
  for (const auto& entry : _exporters) {
    if (entry.keys.contains(format)) return entry.item;
  }
  return nullptr;
}
