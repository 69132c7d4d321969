#pragma once

#include <QIODevice>
#include <QImage>
#include <QList>
#include <QPoint>
#include <QString>
#include <QVector>
#include <optional>

#include "Platform/GifQuantizer.h"

struct GifFileType;

// Animated GIF writer over giflib. Bytes go straight to the caller's device (a QSaveFile, a QBuffer) as each
// frame is added, so memory stays at one frame. Frames are full "restore to background" images; delays are
// whole centiseconds with the rounding remainder carried, so the delays add up to the sum of the durations.
class GifEncoder {
 public:
  // loop_count 0 loops forever, -1 writes no looping extension (plays once). Destroying the encoder before
  // finish() writes nothing more.
  GifEncoder(QIODevice* device, int width, int height, int loop_count = 0);
  ~GifEncoder();
  GifEncoder(const GifEncoder&) = delete;
  GifEncoder& operator=(const GifEncoder&) = delete;

  // One colour table for every frame; only before the first frame. Frames whose palette equals it then carry
  // no table of their own.
  bool set_global_palette(const QVector<QRgb>& palette);
  // A frame at offset (left, top) inside the screen, shown for duration_seconds.
  bool add_frame(const GifPalettedFrame& frame, double duration_seconds, QPoint offset = {});
  // Writes the trailer; nothing more can be added.
  bool finish();

  // Empty while everything succeeded; the first failure otherwise (later calls then fail at once).
  QString error() const { return _error; }

  // Whole centiseconds for each duration, the remainder carried: 1/6 s three times gives 17, 16, 17.
  static QVector<int> centisecond_delays(const QVector<double>& durations_seconds);

 private:
  bool _start();
  bool _fail(const QString& what);

  QIODevice* _device;
  GifFileType* _gif = nullptr;
  int _width, _height, _loop_count;
  QVector<QRgb> _global;
  bool _started = false, _finished = false;
  double _elapsed = 0.0;
  qint64 _written_cs = 0;
  QString _error;
};

// A decoded GIF, each frame composed on the full screen as a viewer shows it (Format_RGBA8888).
struct GifAnimation {
  struct Frame {
    QImage image;
    int delay_cs = 0;
    bool local_palette = false;
  };
  QSize size;
  int loop_count = -1;  // -1: no looping extension; 0: forever
  QList<Frame> frames;
  bool global_palette = false;
};

// Reads a GIF from untrusted bytes: sides at most 16384, images clipped to the screen, bounded output; a
// damaged file fails with a message.
class GifDecoder {
 public:
  static constexpr qint64 kMaxOutputBytes = qint64(512) << 20;
  static std::optional<GifAnimation> decode(const QByteArray& bytes, QString* error = nullptr);
};
