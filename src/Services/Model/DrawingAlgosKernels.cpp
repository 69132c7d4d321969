/*
 * Provides the shared machinery of the pixel kernels: splitting rows into bands over a thread
 * pool, the colour threshold, the Scale3x rule for one sub-pixel, and rendering through an inverse
 * transform. render_affine goes through for_rows, which blocks until its bands are done, so
 * callers may pass lambdas that capture locals by reference. The pool is the one set for the
 * calling thread by a KernelPoolScope, or else the global one.
 */
#include "Services/Model/DrawingAlgosKernels.h"

#include <QThread>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentMap>
#include <algorithm>
#include <vector>

#include "Services/Model/DrawingAlgos.h"

namespace {
thread_local QThreadPool* t_kernel_pool = nullptr;
}  // namespace

// Scopes nest: each restores the pool it found, so it must end on the thread that created it and
// in reverse order of creation.
DrawingAlgos::KernelPoolScope::KernelPoolScope(QThreadPool* pool) : _previous(t_kernel_pool) {
  t_kernel_pool = pool;
}
DrawingAlgos::KernelPoolScope::~KernelPoolScope() { t_kernel_pool = _previous; }

namespace drawing_algos_kernels {

QImage to_rgba(const QImage& image) {
  if (image.isNull() || image.format() == QImage::Format_RGBA8888) return image;
  return image.convertToFormat(QImage::Format_RGBA8888);
}

void for_rows(int rows, qint64 pixels_per_row, const std::function<void(int, int)>& fn) {
  if (rows <= 0) return;
  const qint64 work = qint64(rows) * std::max<qint64>(1, pixels_per_row);
  const int threads = std::max(1, QThread::idealThreadCount());
  // Below this a thread hand-off costs more than it saves.
  if (threads == 1 || work < 32768 || rows < 2) {
    fn(0, rows);
    return;
  }
  const int bands = std::min(rows, threads * 4);
  std::vector<std::pair<int, int>> ranges;
  ranges.reserve(bands);
  for (int b = 0; b < bands; ++b) {
    // Bounds taken from the 64-bit product leave no gap or overlap: 10 rows in 4 bands give 0-2,
    // 2-5, 5-7 and 7-10, ends excluded.
    ranges.emplace_back(int(qint64(rows) * b / bands), int(qint64(rows) * (b + 1) / bands));
  }
  QThreadPool* pool = t_kernel_pool ? t_kernel_pool : QThreadPool::globalInstance();
  QtConcurrent::blockingMap(pool, ranges, [&fn](const std::pair<int, int>& r) { fn(r.first, r.second); });
}

int tolerance_levels(float tol) {
  // The negated test also sends NaN here.
  if (!(tol > 0.0f)) return 0;
  // The same float arithmetic as similar_colors on 8-bit colours.
  int levels = 0;
  // 0.392157f gives 100, as 100/255 is just below it, while 0.196078f gives 49, as 50/255 is just
  // above.
  for (int k = 1; k <= 255; ++k) {
    if (float(k) / 255.0f <= tol + 0.0f) levels = k;
  }
  return levels;
}

// The inputs lie in rows a b c, d e f, g h i. The result is one of those pointers, not a blended
// colour, so the source pixels must stay alive until it is copied.
const uint8_t* scale3x_sub(int index, const uint8_t* a, const uint8_t* b, const uint8_t* c, const uint8_t* d,
                           const uint8_t* e, const uint8_t* f, const uint8_t* g, const uint8_t* h,
                           const uint8_t* i, int levels) {
  auto sim = [levels](const uint8_t* p, const uint8_t* q) { return similar8(p, q, levels); };
  if (index == 4) return e;
  const bool db = sim(d, b), dh = sim(d, h), bf = sim(f, b), fh = sim(f, h);
  switch (index) {
    case 0:
      return (db && !dh && !bf) ? d : e;
    case 1:
      // An edge sub-pixel lies between two corners, so the slope at either one can colour it,
      // provided e differs from the pixel at the other end of that edge.
      return ((db && !dh && !bf && !sim(e, c)) || (bf && !db && !fh && !sim(e, a))) ? b : e;
    case 2:
      return (bf && !db && !fh) ? f : e;
    case 3:
      return ((dh && !fh && !db && !sim(e, a)) || (db && !dh && !bf && !sim(e, g))) ? d : e;
    case 5:
      return ((bf && !db && !fh && !sim(e, i)) || (fh && !bf && !dh && !sim(e, c))) ? f : e;
    case 6:
      return (dh && !fh && !db) ? d : e;
    case 7:
      return ((fh && !bf && !dh && !sim(e, g)) || (dh && !fh && !db && !sim(e, i))) ? h : e;
    case 8:
      return (fh && !bf && !dh) ? f : e;
    default:
      return e;
  }
}

QImage render_affine(int out_w, int out_h, const QTransform& inverse, qint64 cost, const Sampler& sample) {
  if (!valid_size(out_w, out_h)) return QImage();
  QImage out(out_w, out_h, QImage::Format_RGBA8888);
  if (out.isNull()) return out;
  for_rows(out_h, qint64(out_w) * cost, [&](int y0, int y1) {
    for (int y = y0; y < y1; ++y) {
      // out has no other owner, so the detach in scanLine copies nothing and bands can write their
      // rows at the same time.
      uint8_t* row = out.scanLine(y);
      // Affine only: the source point moves by the first matrix row per pixel.
      const QPointF start = inverse.map(QPointF(0.5, y + 0.5));
      for (int x = 0; x < out_w; ++x) {
        sample(start.x() + x * inverse.m11(), start.y() + x * inverse.m12(), row + 4 * x);
      }
    }
  });
  return out;
}

}  // namespace drawing_algos_kernels
