#include "Classes/StillImageExporter.h"

#include <QBuffer>
#include <QFileInfo>
#include <QImageWriter>
#include <QSaveFile>
#include <cmath>

#include "Classes/ProjectFileReader.h"
#include "Classes/ProjectFileWriter.h"
#include "Platform/BrowserBridge.h"
#include "Platform/ExrImage.h"

namespace {

QString failed(int code, const QString& text) {
  return StillImageExporter::tr("File failed to save. Error code %1 (%2)").arg(code).arg(text);
}

}  // namespace

QString StillImageExporter::mime_type(int format) {
  switch (format) {
    case WEBP:
      return QStringLiteral("image/webp");
    case JPEG:
      return QStringLiteral("image/jpeg");
    default:
      return QStringLiteral("image/png");
  }
}

QByteArray StillImageExporter::encode(const QImage& image, int format, double quality, QString* error) {
  if (image.isNull()) {
    if (error) *error = tr("the image is empty");
    return {};
  }
  if (format == EXR) return ExrImage::encode_rgba_half(image, error);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  const char* kind = format == WEBP ? "webp" : format == JPEG ? "jpeg" : "png";
  QImageWriter writer(&buffer, kind);
  // Qt's WebP plugin takes quality 100 as libwebp's lossless mode.
  if (format == WEBP) writer.setQuality(100);
  if (format == JPEG) writer.setQuality(int(std::lround(std::clamp(quality, 0.0, 1.0) * 100.0)));
  if (!writer.write(image)) {
    if (error) *error = writer.errorString();
    return {};
  }
  return bytes;
}

bool StillImageExporter::write(const ExportJob& job, QString* error) {
  if (job.paths.size() < job.images.size()) {
    if (error) *error = failed(ProjectFileWriter::ERR_FILE_CANT_WRITE, tr("no path for every image"));
    return false;
  }
  BrowserBridge& bridge = BrowserBridge::instance();
  for (qsizetype i = 0; i < job.images.size(); ++i) {
    const QString& path = job.paths[i];
    QString reason;
    if (bridge.is_active()) {
      const QByteArray bytes = encode(job.images[i], job.format, job.save_quality, &reason);
      if (bytes.isEmpty() ||
          !bridge.download_buffer(bytes, QFileInfo(path).fileName(), mime_type(job.format))) {
        if (error)
          *error = failed(ProjectFileWriter::ERR_FILE_CANT_WRITE,
                          reason.isEmpty() ? tr("download refused") : reason);
        return false;
      }
      continue;
    }
    // Encoded before the file is touched: an image that cannot be encoded leaves no trace.
    const QByteArray bytes = encode(job.images[i], job.format, job.save_quality, &reason);
    if (bytes.isEmpty()) {
      if (error) *error = failed(ProjectFileWriter::ERR_FILE_CANT_WRITE, reason);
      return false;
    }
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
      if (error) *error = failed(ProjectFileReader::ERR_FILE_CANT_OPEN, file.errorString());
      return false;
    }
    if (file.write(bytes) != bytes.size() || !file.commit()) {
      const QString text = file.errorString();
      file.cancelWriting();
      if (error) *error = failed(ProjectFileWriter::ERR_FILE_CANT_WRITE, text);
      return false;
    }
  }
  return true;
}
