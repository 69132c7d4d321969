/*
 * Recolours whole RGBA8888 images row by row, split over threads when they are large. Each public
 * method checks its input with usable() and leaves the image untouched if that fails; it prepares
 * colours, pattern and tables once and hands for_rows a function for a band of rows. The bands
 * share that data for reading but write only their own rows, so they need no locking.
 */
#include "Tools/Engine/FillPrograms.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <thread>
#include <vector>

#include "Tools/Engine/FloodFill.h"

namespace {

// fn(y0, y1) over bands of rows; small images stay on the calling thread.
void for_rows(int rows, int width, const std::function<void(int, int)>& fn) {
  // qint64 keeps the product from overflowing. From 262144 pixels on, such as 512 x 512, the work
  // may be split.
  const qint64 pixels = qint64(rows) * width;
  int threads = int(std::min<unsigned>(std::max(1u, std::thread::hardware_concurrency()), 8u));
  if (pixels < (1 << 18) || threads <= 1) {
    fn(0, rows);
    return;
  }
  threads = std::min(threads, rows);
  std::vector<std::thread> pool;
  // Rounded up so that no row is left over; the last bands may then be empty. 10 rows on 8 threads
  // give bands of 2, so no thread is started for t = 5 to 7.
  const int band = (rows + threads - 1) / threads;
  for (int t = 1; t < threads; ++t) {
    const int y0 = t * band;
    const int y1 = std::min(rows, y0 + band);
    if (y0 < y1) pool.emplace_back(fn, y0, y1);
  }
  fn(0, std::min(rows, band));
  // fn refers to its caller's locals, so every thread has to finish before this returns.
  for (auto& th : pool) th.join();
}

// The kernels index the mask with the image's coordinates, so a mask of another size or format is
// refused rather than read past its end.
bool usable(const QImage& image, const QImage& selection) {
  if (image.format() != QImage::Format_RGBA8888 || image.isNull()) return false;
  return selection.isNull() ||
         (selection.size() == image.size() && selection.format() == QImage::Format_Grayscale8);
}

QImage rgba_pattern(const QImage& pattern) {
  if (pattern.isNull() || pattern.width() <= 0 || pattern.height() <= 0) return QImage();
  return pattern.convertToFormat(QImage::Format_RGBA8888);
}

}  // namespace

void FillPrograms::color_replace(QImage& image, const QImage& selection, const Color& old_color,
                                 const Color& new_color, float tolerance, const QImage& pattern_in,
                                 QPoint offset) {
  if (!usable(image, selection)) return;
  const uint8_t old8[4] = {old_color.r8(), old_color.g8(), old_color.b8(), old_color.a8()};
  const FloodFill::Similarity similar(old8, tolerance);
  const QImage pattern = rgba_pattern(pattern_in);
  const uint8_t new8[4] = {new_color.r8(), new_color.g8(), new_color.b8(), new_color.a8()};
  const int w = image.width();
  uchar* bits = image.bits();  // detach once, before the threads write their rows
  const qsizetype stride = image.bytesPerLine();
  for_rows(image.height(), w, [&](int y0, int y1) {
    for (int y = y0; y < y1; ++y) {
      uint8_t* row = bits + y * stride;
      const uint8_t* mask = selection.isNull() ? nullptr : selection.constScanLine(y);
      for (int x = 0; x < w; ++x) {
        if (mask && mask[x] == 0) continue;
        if (!similar.matches(row + 4 * x)) continue;
        std::memcpy(row + 4 * x, pattern.isNull() ? new8 : FloodFill::pattern_pixel(pattern, x, y, offset),
                    4);
      }
    }
  });
}

void FillPrograms::pattern_fill(QImage& image, const QImage& selection, const QImage& pattern_in,
                                QPoint offset) {
  const QImage pattern = rgba_pattern(pattern_in);
  if (pattern.isNull() || !usable(image, selection)) return;
  const int w = image.width();
  uchar* bits = image.bits();
  const qsizetype stride = image.bytesPerLine();
  for_rows(image.height(), w, [&](int y0, int y1) {
    for (int y = y0; y < y1; ++y) {
      uint8_t* row = bits + y * stride;
      const uint8_t* mask = selection.isNull() ? nullptr : selection.constScanLine(y);
      const int pw = pattern.width();
      // C++ remainders keep the sign: with width 4 and offset -1, the remainder -1 becomes column
      // 3 for x = 0, and the loop wraps to column 0 for x = 1.
      int px = offset.x() % pw;
      if (px < 0) px += pw;
      int py = (y + offset.y()) % pattern.height();
      if (py < 0) py += pattern.height();
      const uint8_t* pline = pattern.constScanLine(py);
      for (int x = 0; x < w; ++x) {
        if (!mask || mask[x]) std::memcpy(row + 4 * x, pline + 4 * px, 4);
        // Advances past unselected pixels too, or the pattern would slip.
        if (++px == pw) px = 0;
      }
    }
  });
}

void FillPrograms::color_fill(QImage& image, const QImage& selection, const Color& color) {
  if (!usable(image, selection)) return;
  const uint8_t c[4] = {color.r8(), color.g8(), color.b8(), color.a8()};
  uint32_t v;
  // Copied as bytes so that the word has r, g, b, a in memory order on any host.
  std::memcpy(&v, c, 4);
  const int w = image.width();
  uchar* bits = image.bits();
  const qsizetype stride = image.bytesPerLine();
  for_rows(image.height(), w, [&](int y0, int y1) {
    for (int y = y0; y < y1; ++y) {
      auto* row = reinterpret_cast<uint32_t*>(bits + y * stride);
      const uint8_t* mask = selection.isNull() ? nullptr : selection.constScanLine(y);
      if (!mask) {
        std::fill(row, row + w, v);
        continue;
      }
      for (int x = 0; x < w; ++x)
        if (mask[x]) row[x] = v;
    }
  });
}
