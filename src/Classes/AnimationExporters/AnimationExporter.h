#pragma once

#include <QCoreApplication>
#include <QIODevice>
#include <QImage>
#include <QList>
#include <QString>
#include <functional>

// One frame of an animated export: the image and how long it shows, in seconds.
struct AnimationFrameRecord {
  QImage image;
  double duration = 1.0;
};

// The base of the animated-image writers: a MIME text and one operation that writes the frames. Writers
// hold no state between runs, so one object may serve exports on any thread, one run at a time.
class AnimationExporter {
  Q_DECLARE_TR_FUNCTIONS(AnimationExporter)
 public:
  virtual ~AnimationExporter() = default;

  QString mime_type() const { return _mime_type; }

  // Writes the frames in order. With a file the bytes go into it as each frame is done and the result is
  // empty; without one the whole stream is returned. `progress` runs once per frame written (from the
  // calling thread). The fps hint is unused by the built-in writers. On failure *error says why and the
  // result is empty.
  virtual QByteArray export_animation(const QList<AnimationFrameRecord>& frames, double fps_hint,
                                      const std::function<void()>& progress, QIODevice* file,
                                      QString* error) = 0;

  // Every frame at the first frame's size, placed at the top left (a larger frame is cut, a smaller one
  // padded with transparency), in Format_RGBA8888: the writers need one size.
  static QList<QImage> uniform_frames(const QList<AnimationFrameRecord>& frames);

 protected:
  // Writes the uniform frames into the device; on failure sets the message and returns false.
  using FrameWriter = std::function<bool(const QList<QImage>& images, QIODevice& device, QString& error)>;
  // export_animation's frame for every writer: refuses an empty list, hands `write` the file or an
  // in-memory buffer, and returns the buffer's bytes when there is no file.
  static QByteArray _write_frames(const QList<AnimationFrameRecord>& frames, QIODevice* file, QString* error,
                                  const FrameWriter& write);

  QString _mime_type;
};
