#pragma once

#include <QIODevice>
#include <QImage>
#include <QList>
#include <QString>
#include <optional>

// Animated PNG writer of our own over zlib (the system's libpng writes no animation chunks): RGBA 8-bit, the
// first frame in IDAT (so plain PNG readers show it), the others in fdAT, every frame the full image
// replacing the last. Delays are milliseconds over 1000 with the rounding remainder carried.
class ApngWriter {
 public:
  // frame_count is stated up front in the animation header; loop_count 0 loops forever.
  ApngWriter(QIODevice* device, int width, int height, int frame_count, int loop_count = 0);

  // Each frame is the image's full size (converted to Format_RGBA8888 when needed).
  bool add_frame(const QImage& image, double duration_seconds);
  // Writes IEND; fails when fewer frames came than were announced.
  bool finish();

  QString error() const { return _error; }

 private:
  bool _fail(const QString& what);
  bool _chunk(const char type[4], const QByteArray& data);

  QIODevice* _device;
  int _width, _height, _frame_count, _loop_count;
  int _frames_written = 0;
  quint32 _sequence = 0;
  double _elapsed = 0.0;
  qint64 _written_ms = 0;
  bool _started = false, _finished = false;
  QString _error;
};

struct ApngAnimation {
  struct Frame {
    QImage image;  // composed on the full canvas, Format_RGBA8888
    int delay_num = 0;
    int delay_den = 100;
  };
  QSize size;
  int loop_count = 0;
  // False for a still PNG (no acTL, or no fcTL): then frames holds its one image.
  bool animated = false;
  QList<Frame> frames;
  // The frame count the file states; more than frames holds when it is damaged.
  int announced_frames = 1;
  // Why reading stopped before the end of a damaged file whose first frames did read; empty for a
  // whole file.
  QString damage;
};

// Reads animated or plain PNG of every colour type and bit depth (palette with tRNS, grey, grey and alpha,
// RGB, RGBA; 1 to 16 bits; Adam7 interlacing) from untrusted bytes, each frame as straight 8-bit RGBA
// (16-bit samples rounded). Chunk lengths, CRCs, sequence numbers and frame rectangles are checked, sides
// are at most 16384, each inflate yields exactly the expected bytes and never more than the compressed size
// could hold, and the composed frames stay within kMaxOutputBytes. Damage after the first frame keeps the
// frames before it (`damage` says why, and error gets the same text); damage before it fails.
class ApngReader {
 public:
  static constexpr qint64 kMaxOutputBytes = qint64(512) << 20;
  static std::optional<ApngAnimation> read(const QByteArray& bytes, QString* error = nullptr);
  // True when the bytes are a PNG whose animation header comes before its image data: an animated PNG,
  // whether or not the rest reads. Walks the chunk headers only.
  static bool announces_animation(const QByteArray& bytes);
};
