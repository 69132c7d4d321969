/*
 * Shared pixel kernels: conversion to RGBA8888, splitting rows over threads, the Scale3x choice,
 * affine rendering, nearest-neighbour resizing and the bounds of drawn pixels. The renderer and
 * the resizer allocate their result first, then let for_rows fill it in bands. Bands never
 * overlap, so writing needs no lock as long as a callback touches only its own rows.
 */
#include "Services/DrawingAlgosKernels.h"

#include <QThread>
#include <QtConcurrent/QtConcurrentMap>
#include <algorithm>
#include <vector>

namespace drawing_algos_kernels {

QImage to_rgba(const QImage& image) {
  if (image.isNull() || image.format() == QImage::Format_RGBA8888) return image;
  return image.convertToFormat(QImage::Format_RGBA8888);
}

// Returns only when every row is done, so fn may capture locals by reference. It may run on
// several threads at once.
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
    // Each band starts where the previous one ends, so no row is skipped or done twice: 10 rows in
    // 8 bands give 0-1, 1-2, 2-3, 3-5 and so on. The 64-bit product cannot overflow.
    ranges.emplace_back(int(qint64(rows) * b / bands), int(qint64(rows) * (b + 1) / bands));
  }
  QtConcurrent::blockingMap(ranges, [&fn](const std::pair<int, int>& r) { fn(r.first, r.second); });
}

int tolerance_levels(float tol) {
  // Written as a negation so that NaN also gives 0.
  if (!(tol > 0.0f)) return 0;
  // The same float arithmetic as similar_colors on 8-bit colours.
  int levels = 0;
  // Finds the largest 8-bit difference within tol: 0.392157 gives 100, while 0.196078 gives 49, as
  // 50/255 is slightly above it.
  for (int k = 1; k <= 255; ++k) {
    if (float(k) / 255.0f <= tol + 0.0f) levels = k;
  }
  return levels;
}

// a to i are the 3x3 neighbourhood row by row with e in the centre, and index is the position in
// the output block, counted likewise. The result is one of the pointers passed in, never a blend.
// For index 0, d wins when it resembles b, but d differs from h and b from f.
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
  // cost weights a pixel by how expensive sample is, so costly samplers go parallel at smaller
  // sizes.
  for_rows(out_h, qint64(out_w) * cost, [&](int y0, int y1) {
    for (int y = y0; y < y1; ++y) {
      uint8_t* row = out.scanLine(y);
      // Affine only: the source point moves by the first matrix row per pixel.
      const QPointF start = inverse.map(QPointF(0.5, y + 0.5));
      for (int x = 0; x < out_w; ++x) {
        // With an inverse that halves coordinates, pixels 0, 1 and 2 sample x at 0.25, 0.75 and
        // 1.25.
        sample(start.x() + x * inverse.m11(), start.y() + x * inverse.m12(), row + 4 * x);
      }
    }
  });
  return out;
}

QImage nearest_resize(const QImage& src_in, int width, int height) {
  if (!valid_size(width, height) || src_in.isNull()) return QImage();
  const QImage src = to_rgba(src_in);
  QImage out(width, height, QImage::Format_RGBA8888);
  if (out.isNull()) return out;
  const qint64 sw = src.width(), sh = src.height();
  std::vector<int> cols(width);
  // Maps the pixel's centre in integers: 5 columns to 2 picks columns 1 and 3. The result stays
  // below sw, so no clamp is needed.
  for (int x = 0; x < width; ++x) cols[x] = int((2 * qint64(x) + 1) * sw / (2 * qint64(width)));
  for_rows(height, width, [&](int y0, int y1) {
    for (int y = y0; y < y1; ++y) {
      const int sy = int((2 * qint64(y) + 1) * sh / (2 * qint64(height)));
      const uint32_t* in = reinterpret_cast<const uint32_t*>(src.constScanLine(sy));
      uint32_t* o = reinterpret_cast<uint32_t*>(out.scanLine(y));
      for (int x = 0; x < width; ++x) o[x] = in[cols[x]];
    }
  });
  return out;
}

QRect used_rect(const QImage& image_in) {
  if (image_in.isNull()) return QRect();
  const bool single =
      image_in.format() == QImage::Format_Grayscale8 || image_in.format() == QImage::Format_Alpha8;
  const QImage image = single ? image_in : to_rgba(image_in);
  // A pixel counts as used when its alpha, or the single byte of a one-channel mask, is not zero.
  const int w = image.width(), h = image.height(), stride = single ? 1 : 4, channel = single ? 0 : 3;
  int x0 = w, y0 = h, x1 = -1, y1 = -1;
  for (int y = 0; y < h; ++y) {
    const uint8_t* row = image.constScanLine(y) + channel;
    int first = -1, last = -1;
    for (int x = 0; x < w; ++x) {
      if (row[x * stride]) {
        if (first < 0) first = x;
        last = x;
      }
    }
    if (first < 0) continue;
    x0 = std::min(x0, first);
    x1 = std::max(x1, last);
    y0 = std::min(y0, y);
    // Rows come in ascending order, so the latest used row is the bottom one.
    y1 = y;
  }
  // Both corners are inclusive: columns 2 to 4 give width 3. With no used pixel x1 is still -1 and
  // the rectangle is null.
  return x1 < 0 ? QRect() : QRect(QPoint(x0, y0), QPoint(x1, y1));
}

}  // namespace drawing_algos_kernels
