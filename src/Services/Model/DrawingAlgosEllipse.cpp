/*
 * Traces the outline of an ellipse inscribed in a rectangle with integer error terms, and fills it
 * from that outline. The outline walk starts at the left and right ends of the middle rows and
 * moves towards the top and bottom, plotting four mirrored points per step. The fill reuses that
 * point list, scans one quarter for interior pixels and appends them with their mirror images, so
 * the result can hold duplicates.
 */
#include <cstdint>
#include <vector>

#include "Services/Model/DrawingAlgos.h"

// The error terms pass 32 bits for ellipses of about 800 pixels, so all arithmetic is 64-bit.
QList<QPoint> DrawingAlgos::get_ellipse_points(QPoint pos, QSize size) {
  QList<QPoint> points;
  if (size.width() < 1 || size.height() < 1) return points;
  int64_t x0 = pos.x();
  int64_t x1 = int64_t(pos.x()) + size.width() - 1;
  int64_t y0 = pos.y();
  int64_t y1 = int64_t(pos.y()) + size.height() - 1;
  const int64_t a = x1 - x0;
  const int64_t b = y1 - y0;
  const int64_t b1 = b & 1;
  int64_t dx = 4 * (1 - a) * b * b;
  int64_t dy = 4 * (b1 + 1) * a * a;
  int64_t err = dx + dy + b1 * a * a;
  // An even height has two middle rows, an odd one a single row: from y0 = 0, height 4 (b = 3)
  // starts at rows 2 and 1, height 5 (b = 4) at row 2 twice.
  y0 += (b + 1) / 2;
  y1 = y0 - b1;
  const int64_t step_a = 8 * a * a;
  const int64_t step_b = 8 * b * b;
  points.reserve(qsizetype(4 * (a + b + 2)));
  auto add = [&points](int64_t x, int64_t y) { points.append(QPoint(int(x), int(y))); };
  while (x0 <= x1) {
    add(x1, y0);
    add(x0, y0);
    add(x0, y1);
    add(x1, y1);
    const int64_t e2 = 2 * err;
    if (e2 <= dy) {
      ++y0;
      --y1;
      dy += step_a;
      err += dy;
    }
    // err is read again because the row step above may have changed it, while e2 keeps the earlier
    // value.
    if (e2 >= dx || 2 * err > dy) {
      ++x0;
      --x1;
      dx += step_b;
      err += dx;
    }
  }
  // The tips of very flat ellipses.
  while (y0 - y1 < b) {
    add(x0 - 1, y0);
    add(x1 + 1, y0);
    add(x0 - 1, y1);
    add(x1 + 1, y1);
    ++y0;
    --y1;
  }
  return points;
}

QList<QPoint> DrawingAlgos::get_ellipse_points_filled(QPoint pos, QSize size, int thickness) {
  // The box grows right and down only, as pos stays; thickness 1 leaves the size unchanged.
  const QSize s = size + QSize(thickness - 1, thickness - 1);
  QList<QPoint> points = get_ellipse_points(pos, s);
  if (points.isEmpty()) return points;
  // Only the top-left quarter is scanned, so an occupancy bitmap of that quarter replaces a set
  // of the outline points.
  const int qw = (s.width() + 1) / 2;
  const int qh = (s.height() + 1) / 2;
  std::vector<uint8_t> outline(size_t(qw) * size_t(qh), 0);
  for (const QPoint& p : points) {
    const int64_t x = int64_t(p.x()) - pos.x();
    const int64_t y = int64_t(p.y()) - pos.y();
    if (x >= 0 && y >= 0 && x < qw && y < qh) outline[size_t(y) * qw + size_t(x)] = 1;
  }
  // At most the whole quarter is appended, mirrored four times.
  points.reserve(points.size() + 4 * qsizetype(qw - 1) * qh);
  const int last_x = s.width() - 1;
  const int last_y = s.height() - 1;
  // Down a column, the first gap below the upper arc starts the fill and the next outline pixel
  // ends it; gaps above the arc find neither flag set and are skipped.
  for (int x = 1; x < qw; ++x) {
    bool fill = false;
    bool prev = false;
    for (int y = 0; y < qh; ++y) {
      const bool bit = outline[size_t(y) * qw + size_t(x)] != 0;
      if (bit && !fill) {
        prev = true;
      } else if (!bit && (fill || prev)) {
        points.append(pos + QPoint(x, y));
        points.append(pos + QPoint(x, last_y - y));
        points.append(pos + QPoint(last_x - x, y));
        points.append(pos + QPoint(last_x - x, last_y - y));
        if (prev) {
          fill = true;
          prev = false;
        }
      } else if (bit && fill) {
        break;
      }
    }
  }
  return points;
}
