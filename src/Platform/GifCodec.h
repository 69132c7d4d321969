#pragma once

#include <QIODevice>
#include <QImage>
#include <QList>
#include <QPoint>
#include <QString>
#include <QVector>
#include <optional>
#include <vector>

#include "Platform/GifQuantizer.h"

struct GifFileType;

// Animated GIF writer over giflib. Bytes go straight to the caller's device (a QSaveFile, a QBuffer); a frame
// is written when the next one is known (or at finish()), so memory stays at a few screens. Full-screen
// frames after the first are stored as the rectangle that changed on the screen, unchanged pixels inside it
// as the transparent index where that codes smaller, and each frame's disposal ("leave in place" or "restore
// to background", which clears to transparent) chosen so that every shown screen is the frame given. Delays
// are whole centiseconds with the rounding remainder carried, so they add up to the sum of the durations.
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

  // The size in bytes of `count` indices as GIF LZW data with `min_code_size`, sub-block lengths included.
  static qint64 lzw_size(const uchar* indices, qint64 count, int min_code_size);
  // Codes the indices as GIF LZW data (the sub-blocks and their terminator) into `out` when not null, and
  // returns its size. Pixels with `free` set may be coded as `transparent` instead, where that continues
  // the current string of the code table. With `defer_clear` a full code table is kept while it pays.
  static qint64 lzw_encode(const uchar* indices, const uchar* free, qint64 count, int min_code_size,
                           int transparent, QByteArray* out, bool defer_clear);

 private:
  // A frame waiting for its successor, which decides its rectangle and disposal.
  struct Pending {
    GifPalettedFrame frame;
    int delay = 0;
    std::vector<quint32> screen;  // what it shows: 0 transparent, else 0xff000000 | rgb
    std::vector<quint32> base;    // the screen it is drawn over; empty: written whole
    QPoint offset;
  };
  bool _start();
  bool _fail(const QString& what);
  bool _write_pending(int disposal, const QRect& clear);
  bool _write_image(const GifPalettedFrame& frame, const QRect& rect, const QByteArray& lzw, int transparent,
                    int disposal, int delay);
  // The smaller of the codings with and without deferred clears.
  static QByteArray _smallest_lzw(const uchar* indices, const uchar* free, qint64 count, int min_code_size,
                                  int transparent);
  std::vector<quint32> _screen_of(const GifPalettedFrame& frame) const;

  QIODevice* _device;
  GifFileType* _gif = nullptr;
  int _width, _height, _loop_count;
  QVector<QRgb> _global;
  bool _started = false, _finished = false;
  double _elapsed = 0.0;
  qint64 _written_cs = 0;
  QString _error;
  std::optional<Pending> _pending;
  bool _tracking = true;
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
