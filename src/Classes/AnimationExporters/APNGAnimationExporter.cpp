/*
 * Writes an animation as APNG by handing the shared frame-writing routine a callback that feeds
 * each image to a writer and passes on its error text.
 */
#include "Classes/AnimationExporters/APNGAnimationExporter.h"

#include "Platform/Apng.h"

APNGAnimationExporter::APNGAnimationExporter() { _mime_type = QStringLiteral("image/apng"); }

// The unnamed double is ignored; timing comes from each frame's own duration.
QByteArray APNGAnimationExporter::export_animation(const QList<AnimationFrameRecord>& frames, double,
                                                   const std::function<void()>& progress, QIODevice* file,
                                                   QString* error) {
  return _write_frames(
      frames, file, error, [&](const QList<QImage>& images, QIODevice& device, QString& failure) {
        ApngWriter writer(&device, images.first().width(), images.first().height(), int(images.size()));
        for (qsizetype i = 0; i < images.size(); ++i) {
          // Images and records are paired by index, so both lists must keep the same order.
          if (!writer.add_frame(images[i], frames[i].duration)) {
            failure = writer.error();
            return false;
          }
          // Calling an empty std::function would throw, hence the test.
          if (progress) progress();
        }
        if (writer.finish()) return true;
        failure = writer.error();
        return false;
      });
}
