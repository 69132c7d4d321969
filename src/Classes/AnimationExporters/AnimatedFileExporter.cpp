/*
 * Turns one export job into a single animated image. write() pairs each image with its duration,
 * lets exporter_for() pick the writer by format id, and then takes one of two routes. With an
 * active browser bridge the writer returns the whole stream in memory for a download; otherwise it
 * streams into a QSaveFile, which is committed only if no failure text was set.
 */
#include "Classes/AnimationExporters/AnimatedFileExporter.h"

#include <QFileInfo>
#include <QSaveFile>

#include "Classes/AnimationExporters/APNGAnimationExporter.h"
#include "Classes/AnimationExporters/GIFAnimationExporter.h"
#include "Classes/ProjectFileReader.h"
#include "Classes/ProjectFileWriter.h"
#include "Platform/BrowserBridge.h"

namespace {

QString failed(int code, const QString& text) {
  return AnimatedFileExporter::tr("File failed to save. Error code %1 (%2)").arg(code).arg(text);
}

}  // namespace

std::unique_ptr<AnimationExporter> AnimatedFileExporter::exporter_for(int format) {
  if (format == APNG) return std::make_unique<APNGAnimationExporter>();
  return std::make_unique<GIFAnimationExporter>();
}

bool AnimatedFileExporter::write(const ExportJob& job, QString* error) {
  if (job.paths.isEmpty() || job.images.isEmpty()) {
    if (error) *error = failed(ProjectFileWriter::ERR_FILE_CANT_WRITE, tr("nothing to write"));
    return false;
  }
  QList<AnimationFrameRecord> records;
  records.reserve(job.images.size());
  // An image past the end of the durations list shows for 1.0 second: three images with durations
  // {0.5, 0.2} give 0.5, 0.2 and 1.0.
  for (qsizetype i = 0; i < job.images.size(); ++i)
    records.append({job.images[i], i < job.durations.size() ? job.durations[i] : 1.0});
  const std::unique_ptr<AnimationExporter> exporter = exporter_for(job.format);
  const double fps = 0.0;
  const QString path = job.paths.first();
  QString reason;

  BrowserBridge& bridge = BrowserBridge::instance();
  if (bridge.is_active()) {
    const QByteArray bytes = exporter->export_animation(records, fps, job.frame_done, nullptr, &reason);
    // Without a file the bytes are the result, so an empty array means failure here. When the
    // bridge refuses instead, `reason` is still empty and the fallback text is used.
    if (bytes.isEmpty() ||
        !bridge.download_buffer(bytes, QFileInfo(path).fileName(), exporter->mime_type())) {
      if (error)
        *error = failed(ProjectFileWriter::ERR_FILE_CANT_WRITE,
                        reason.isEmpty() ? tr("download refused") : reason);
      return false;
    }
    return true;
  }

  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly)) {
    if (error) *error = failed(ProjectFileReader::ERR_FILE_CANT_OPEN, file.errorString());
    return false;
  }
  // With a file an empty result is normal, so `reason` alone tells success from failure.
  const QByteArray rest = exporter->export_animation(records, fps, job.frame_done, &file, &reason);
  if (reason.isEmpty() && !rest.isEmpty() && file.write(rest) != rest.size()) reason = file.errorString();
  if (!reason.isEmpty() || !file.commit()) {
    if (reason.isEmpty()) reason = file.errorString();
    file.cancelWriting();
    if (error) *error = failed(ProjectFileWriter::ERR_FILE_CANT_WRITE, reason);
    return false;
  }
  return true;
}
