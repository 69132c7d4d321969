/*
 * Encodes the images of an export job on the global thread pool and puts each one out under its
 * own path. The queue of futures in write() keeps the job's order: its front is the image to be
 * written now, the rest are being encoded ahead. encode() and mime_type() hold no state, so the
 * workers can call encode() side by side. Empty bytes are the sign of a failed encode, and the
 * first failure ends the job.
 */
#include "Classes/StillImageExporter.h"

#include <QBuffer>
#include <QFileInfo>
#include <QImageWriter>
#include <QSaveFile>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>
#include <cmath>
#include <deque>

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
  // The quality is a fraction mapped to 0 to 100 and rounded: 0.756 gives 76, and 1.7 is clamped
  // to 100.
  if (format == JPEG) writer.setQuality(int(std::lround(std::clamp(quality, 0.0, 1.0) * 100.0)));
  if (!writer.write(image)) {
    if (error) *error = writer.errorString();
    return {};
  }
  return bytes;
}

bool StillImageExporter::write(const ExportJob& job, QString* error) {
  // Checked before any work starts, since the loop below reads job.paths at each image's index.
  // Surplus paths are ignored.
  if (job.paths.size() < job.images.size()) {
    if (error) *error = failed(ProjectFileWriter::ERR_FILE_CANT_WRITE, tr("no path for every image"));
    return false;
  }
  BrowserBridge& bridge = BrowserBridge::instance();
  // Images are encoded on the pool, at most two per worker ahead of the file being written, and each
  // is written (and reported) in order here.
  struct Encoded {
    QByteArray bytes;
    QString reason;
  };
  QThreadPool* pool = QThreadPool::globalInstance();
  // With 4 workers at most 8 futures wait, which bounds the memory held by encoded images. The
  // value is at least 2, so fill() can always queue the next image.
  const qsizetype ahead = 2 * qsizetype(std::max(1, pool->maxThreadCount()));
  std::deque<QFuture<Encoded>> queue;
  qsizetype next = 0;
  const auto fill = [&] {
    for (; next < job.images.size() && qsizetype(queue.size()) < ahead; ++next) {
      // The task takes its own copies of the image, format and quality, so it never reads the job
      // from another thread.
      queue.push_back(QtConcurrent::run(pool, [image = job.images[next], format = job.format,
                                               quality = job.save_quality] {
        Encoded e;
        e.bytes = encode(image, format, quality, &e.reason);
        return e;
      }));
    }
  };
  const auto stop = [&](const QString& text) {
    // Waits for the encodes already queued, so that none is still running when write() returns.
    for (QFuture<Encoded>& f : queue) f.waitForFinished();
    if (error) *error = text;
    return false;
  };
  for (qsizetype i = 0; i < job.images.size(); ++i) {
    fill();
    // Blocks until image i is encoded. The queue cannot be empty here, because the fill() above
    // has queued at least image i.
    const Encoded encoded = queue.front().result();
    queue.pop_front();
    // Tops the queue up again, so the workers stay busy while this image is written.
    fill();
    const QString& path = job.paths[i];
    const QByteArray& bytes = encoded.bytes;
    if (bridge.is_active()) {
      if (bytes.isEmpty() ||
          !bridge.download_buffer(bytes, QFileInfo(path).fileName(), mime_type(job.format)))
        return stop(failed(ProjectFileWriter::ERR_FILE_CANT_WRITE,
                           encoded.reason.isEmpty() ? tr("download refused") : encoded.reason));
      if (job.frame_done) job.frame_done();
      continue;
    }
    // Encoded before the file is touched: an image that cannot be encoded leaves no trace.
    if (bytes.isEmpty()) return stop(failed(ProjectFileWriter::ERR_FILE_CANT_WRITE, encoded.reason));
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return stop(failed(ProjectFileReader::ERR_FILE_CANT_OPEN, file.errorString()));
    // The target file is replaced only by commit(); a short write skips it and ends in the same
    // branch.
    if (file.write(bytes) != bytes.size() || !file.commit()) {
      const QString text = file.errorString();
      file.cancelWriting();
      return stop(failed(ProjectFileWriter::ERR_FILE_CANT_WRITE, text));
    }
    if (job.frame_done) job.frame_done();
  }
  return true;
}
