/*
 * Shifts an image in place by copying the overlapping part of each row from a saved copy onto a
 * zeroed image.
 */
#include "Tools/Engine/ImageShift.h"

#include <algorithm>
#include <cstring>

void ImageShift::shift(QImage& image, QPoint d) {
  if (image.isNull() || d.isNull()) return;
  const int bpp = image.depth() / 8;
  if (bpp <= 0 || image.depth() % 8 != 0) return;
  const QImage copy = image.copy();
  image.fill(0);
  const int w = image.width();
  const int h = image.height();
  // Width 10 and d.x = 3 fill columns 3 to 9 from 0 to 6.
  const int x0 = std::max(0, d.x());
  const int x1 = std::min(w, w + d.x());
  if (x0 >= x1) return;
  for (int y = std::max(0, d.y()); y < std::min(h, h + d.y()); ++y) {
    std::memcpy(image.scanLine(y) + size_t(x0) * bpp,
                copy.constScanLine(y - d.y()) + size_t(x0 - d.x()) * bpp, size_t(x1 - x0) * bpp);
  }
}
