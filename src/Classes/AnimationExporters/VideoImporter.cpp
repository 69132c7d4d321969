#include "Classes/AnimationExporters/VideoImporter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QTemporaryDir>
#include <algorithm>

#include "Classes/AnimationExporters/Ffmpeg.h"
#include "Classes/Frame.h"
#include "Classes/ImageImporter.h"
#include "Classes/Layers/PixelLayer.h"
#include "Classes/Project.h"
#include "Platform/ImageOps.h"

VideoImporter::Result VideoImporter::import_video(const QString& path) {
  Result result;
  const QString program = Ffmpeg::program();
  QTemporaryDir temp;
  if (!temp.isValid()) {
    result.error = tr("No temporary folder for the video: %1").arg(temp.errorString());
    return result;
  }
  const QDir dir(temp.path());
  const int code = Ffmpeg::run(
      program, {"-y", "-i", Ffmpeg::file_argument(path), Ffmpeg::file_argument(dir.filePath("%04d.png"))});
  if (code != 0) {
    result.error = tr("The video could not be read (the encoder ended with %1).").arg(code);
    return result;
  }

  // The frames in name order, sized from their headers first.
  const QStringList names = dir.entryList({QStringLiteral("*.png")}, QDir::Files, QDir::Name);
  QSize size;
  for (const QString& name : names) {
    const QSize s = QImageReader(dir.filePath(name)).size();
    if (!s.isValid()) continue;
    if (!ImageOps::is_valid_size(s.width(), s.height())) {
      result.error = tr("The video's frames are larger than %1 pixels on a side.").arg(ImageOps::MAX_SIDE);
      return result;
    }
    size = size.expandedTo(s);
  }
  if (size.isEmpty()) {
    result.error = tr("The video has no frames that could be read.");
    return result;
  }
  const qint64 frame_bytes = qint64(size.width()) * size.height() * 4;
  if (frame_bytes * names.size() > Project::max_document_image_bytes) {
    result.error = tr("The video has too many frames to open (%1 of %2 × %3).")
                       .arg(names.size())
                       .arg(size.width())
                       .arg(size.height());
    return result;
  }

  auto project =
      std::make_shared<Project>(QList<std::shared_ptr<Frame>>{}, QFileInfo(path).completeBaseName(), size);
  auto layer = std::make_shared<PixelLayer>(project.get());
  layer->set_name_to_default(0);
  project->layers.append(layer);
  for (const QString& name : names) {
    const QString file = dir.filePath(name);
    const QImage image(file);
    QFile::remove(file);
    if (!image.isNull()) ImageImporter::image_as_new_frame(*project, image, 0, false);
  }
  if (project->frames.isEmpty()) {
    result.error = tr("The video has no frames that could be read.");
    return result;
  }
  result.project = project;

  // The sound track; a video without one simply makes no file.
  const QString audio = dir.filePath(QStringLiteral("audio.mp3"));
  Ffmpeg::run(program, {"-y", "-i", Ffmpeg::file_argument(path), "-vn", Ffmpeg::file_argument(audio)});
  QFile file(audio);
  if (file.open(QIODevice::ReadOnly)) result.audio = file.readAll();
  return result;
}
