/*
 * Holds what the animated writers share: refusing an empty export, choosing between file and
 * memory, and bringing the frames to one size before the writer's callback sees them.
 */
#include "Classes/AnimationExporters/AnimationExporter.h"

#include <QBuffer>

#include "Platform/ImageOps.h"

QByteArray AnimationExporter::_write_frames(const QList<AnimationFrameRecord>& frames, QIODevice* file,
                                            QString* error, const FrameWriter& write) {
  QString failure;
  if (frames.isEmpty() || frames.first().image.isNull()) {
    failure = tr("There are no frames to write.");
  } else {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    QIODevice* device = file;
    if (!device) {
      buffer.open(QIODevice::WriteOnly);
      device = &buffer;
    }
    // A file run returns an empty array on success too, so its caller has to look at *error to
    // know the outcome.
    if (write(uniform_frames(frames), *device, failure)) return file ? QByteArray() : bytes;
  }
  if (error) *error = failure;
  return QByteArray();
}

QList<QImage> AnimationExporter::uniform_frames(const QList<AnimationFrameRecord>& frames) {
  QList<QImage> out;
  if (frames.isEmpty()) return out;
  const QSize size = frames.first().image.size();
  out.reserve(frames.size());
  for (const AnimationFrameRecord& record : frames) {
    QImage image = record.image.format() == QImage::Format_RGBA8888
                       ? record.image
                       : ImageOps::convert(record.image, QImage::Format_RGBA8888);
    // With a first frame of 64×64, a frame of 80×32 loses columns 64 to 79 and stays transparent
    // from row 32 down. A null image becomes a blank canvas instead of being dropped, so image i
    // still belongs to record i.
    if (image.size() != size) {
      QImage placed = ImageOps::create(size.width(), size.height());
      if (!image.isNull()) ImageOps::blit_rect(placed, image, image.rect(), QPoint(0, 0));
      image = placed;
    }
    out.append(image);
  }
  return out;
}
