#include "Classes/AnimationExporters/APNGAnimationExporter.h"

#include <QBuffer>

#include "Platform/Apng.h"

APNGAnimationExporter::APNGAnimationExporter() { _mime_type = QStringLiteral("image/apng"); }

QByteArray APNGAnimationExporter::export_animation(const QList<AnimationFrameRecord>& frames, double,
                                                   const std::function<void()>& progress, QIODevice* file,
                                                   QString* error) {
  const auto fail = [error](const QString& text) {
    if (error) *error = text;
    return QByteArray();
  };
  if (frames.isEmpty() || frames.first().image.isNull()) return fail(tr("There are no frames to write."));
  const QList<QImage> images = uniform_frames(frames);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  QIODevice* device = file;
  if (!device) {
    buffer.open(QIODevice::WriteOnly);
    device = &buffer;
  }
  ApngWriter writer(device, images.first().width(), images.first().height(), int(images.size()));
  for (qsizetype i = 0; i < images.size(); ++i) {
    if (!writer.add_frame(images[i], frames[i].duration)) return fail(writer.error());
    if (progress) progress();
  }
  if (!writer.finish()) return fail(writer.error());
  return file ? QByteArray() : bytes;
}
