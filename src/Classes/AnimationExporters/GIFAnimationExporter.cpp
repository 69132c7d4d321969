/*
 * Encodes frames as a GIF inside the callback given to _write_frames(). It first tries for one
 * palette that fits all images, then reduces the images to palette form on worker threads, while
 * the calling thread alone feeds the encoder and reports progress.
 */
#include "Classes/AnimationExporters/GIFAnimationExporter.h"

#include <QThread>
#include <QtConcurrent/QtConcurrentMap>
#include <algorithm>

#include "Platform/GifCodec.h"
#include "Platform/GifQuantizer.h"

GIFAnimationExporter::GIFAnimationExporter() { _mime_type = QStringLiteral("image/gif"); }

QByteArray GIFAnimationExporter::export_animation(const QList<AnimationFrameRecord>& frames, double,
                                                  const std::function<void()>& progress, QIODevice* file,
                                                  QString* error) {
  return _write_frames(
      frames, file, error, [&](const QList<QImage>& images, QIODevice& device, QString& failure) {
        GifEncoder encoder(&device, images.first().width(), images.first().height());
        // One table for all frames when their colours fit together; each frame is then only mapped.
        const std::optional<GifPalettedFrame> global = GifQuantizer::exact_palette(images);
        if (global) encoder.set_global_palette(global->palette);
        const auto reduce = [&global](const QImage& image) {
          return global ? GifQuantizer::map_exact(image, global->palette, global->transparent_index)
                        : GifQuantizer::quantize(image);
        };
        // With 8 threads a batch is 16 images; the lower bound of 2 also keeps the loop's step
        // above zero.
        const qsizetype batch = std::max(2, QThread::idealThreadCount() * 2);
        for (qsizetype start = 0; start < images.size(); start += batch) {
          const QList<QImage> part = images.mid(start, batch);
          // Returns only when the whole batch is done, with results in input order, so `reduce`
          // may hold `global` by reference.
          const QList<GifPalettedFrame> reduced = QtConcurrent::blockingMapped(part, reduce);
          for (qsizetype i = 0; i < reduced.size(); ++i) {
            // `i` counts within the batch: with batches of 16, i = 3 in the second one is record
            // 19.
            if (!encoder.add_frame(reduced[i], frames[start + i].duration)) {
              failure = encoder.error();
              return false;
            }
            if (progress) progress();
          }
        }
        if (encoder.finish()) return true;
        failure = encoder.error();
        return false;
      });
}
