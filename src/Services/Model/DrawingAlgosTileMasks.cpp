/*
 * Draws 8-bit grey tile masks for isometric and hexagonal tiles. Each generator makes sure the
 * image is in the grey format, takes edge points from Geometry::get_line_points and fills the
 * shape by mirroring those points across the image. Isometric masks are drawn on a blank image,
 * kept in _tile_mask_cache by size and tile kind, and merged into the caller's image; hexagons are
 * drawn straight into it. Painting only sets pixels to 255, so marks already in the image stay.
 */
#include <QSet>
#include <algorithm>
#include <cmath>
#include <cstring>

#include "Platform/Geometry.h"
#include "Services/Model/DrawingAlgos.h"

namespace {

// Converts the caller's image in place, because the painters address one byte per pixel. False
// means an empty image or a failed conversion, and the generators then draw nothing.
bool _prepare(QImage& image) {
  if (image.width() <= 0 || image.height() <= 0) return false;
  if (image.format() != QImage::Format_Grayscale8) image = image.convertToFormat(QImage::Format_Grayscale8);
  return !image.isNull();
}

void _paint(QImage& image, int x, int y) {
  if (x >= 0 && y >= 0 && x < image.width() && y < image.height()) image.scanLine(y)[x] = 255;
}

// Paints the inclusive rectangle of columns x0..x1 and rows y0..y1, clipped to the image.
void _paint_rect(QImage& image, int x0, int x1, int y0, int y1) {
  x0 = std::max(x0, 0);
  y0 = std::max(y0, 0);
  x1 = std::min(x1, image.width() - 1);
  y1 = std::min(y1, image.height() - 1);
  // Nothing is left after clipping, or the range was reversed; without this return the memset
  // length could go negative and wrap to a huge size_t.
  if (x0 > x1 || y0 > y1) return;
  for (int y = y0; y <= y1; ++y) std::memset(image.scanLine(y) + x0, 255, size_t(x1 - x0 + 1));
}

// Each point fills the rectangle between itself and its mirrors across the frame's centre lines.
void _paint_diamond(QImage& image, const QList<QPoint>& points, QSize frame, QPoint offset) {
  for (const QPoint& e : points) {
    _paint(image, e.x() + offset.x(), e.y() + offset.y());
    // In a 32x16 frame with no offset, point (20, 2) fills columns 11 to 20 and rows 2 to 13.
    _paint_rect(image, frame.width() - 1 - e.x() + offset.x(), e.x() + offset.x(), e.y() + offset.y(),
                frame.height() - 1 - e.y() + offset.y());
    _paint(image, e.x() + offset.x(), frame.height() - 1 - e.y() + offset.y());
  }
}

void _full_diamond(QImage& image) {
  const int w = image.width();
  const int h = image.height();
  _paint_diamond(image, Geometry::get_line_points(QPoint(w / 2, 0), QPoint(w - 1, (h - 1) / 2)), QSize(w, h),
                 QPoint(0, 0));
}

// The gap tile: the band just outside the full diamond's upper-right edge, mirrored to the bottom,
// becomes the edge of a smaller diamond centred in the tile. Returns false when no point is found.
bool _gap_diamond(QImage& image) {
  const int w = image.width();
  const int h = image.height();
  const QList<QPoint> line = Geometry::get_line_points(QPoint(w / 2, 0), QPoint(w - 1, (h - 1) / 2));
  QSet<QPoint> on_line(line.begin(), line.end());
  QPoint a;
  for (const QPoint& p : line)
    if (p.y() == 0) a = p;
  // a becomes the first pixel right of the line in the top row and b the pixel above the line's
  // last point; together they span the band outside the edge.
  a.rx() += 1;
  const QPoint b = line.last() - QPoint(0, 1);

  QList<QPoint> collected;
  QSet<QPoint> seen;
  bool right = true;
  bool up = false;
  for (qsizetype i = 0; i < line.size(); ++i) {
    const QPoint p = line[i];
    if (i == line.size() - 1) right = false;
    auto take = [&](QPoint q) {
      if (q.x() < 0 || q.y() < 0 || q.x() >= w || q.y() >= h || on_line.contains(q)) return;
      // Flipping top to bottom puts the point in the lower half; seen drops repeats, since one
      // pixel can be above one line point and right of another.
      const QPoint mirror(q.x(), h - 1 - q.y());
      if (seen.contains(mirror)) return;
      seen.insert(mirror);
      collected.append(mirror);
    };
    if (up) take(p + QPoint(0, -1));
    if (right) take(p + QPoint(1, 0));
    // Upper neighbours count only after the first horizontal run of the line has ended; up changes
    // after both takes, so the run's last point still adds just its right neighbour.
    if (!on_line.contains(p + QPoint(1, 0)) && !up) up = true;
  }
  if (collected.isEmpty()) return false;

  QPoint least = collected.first();
  for (const QPoint& c : collected) {
    least.setX(std::min(least.x(), c.x()));
    least.setY(std::min(least.y(), c.y()));
  }
  // If row 0 of a 32x16 tile ends at x 17 and the line at (31, 7), a is (18, 0) and b is (31, 6),
  // so the frame is 28x14 and the offset (2, 1).
  const QSize frame(2 * (b.x() - a.x() + 1), 2 * (b.y() - a.y() + 1));
  if (frame.width() <= 0 || frame.height() <= 0) return false;
  // Floor matters for odd differences: a frame 5 narrower than the tile gets offset 3, where
  // integer division would give 2.
  const QPoint offset(-int(std::floor((frame.width() - w) / 2.0)),
                      -int(std::floor((frame.height() - h) / 2.0)));
  QList<QPoint> edge;
  edge.reserve(collected.size());
  // Moves the points to the origin and flips them left to right. With the earlier vertical flip
  // this is a half turn, so the band becomes the upper-right edge of the small diamond.
  for (const QPoint& c : collected)
    edge.append(QPoint(frame.width() - 1 - (c.x() - least.x()), c.y() - least.y()));
  _paint_diamond(image, edge, frame, offset);
  return true;
}

// Needs a mask at least as large as the image; the size in the cache key ensures that.
void _copy_into(QImage& image, const QImage& mask) {
  for (int y = 0; y < image.height(); ++y) {
    uchar* dst = image.scanLine(y);
    const uchar* src = mask.constScanLine(y);
    for (int x = 0; x < image.width(); ++x) dst[x] |= src[x];
  }
}

}  // namespace

void DrawingAlgos::generate_isometric_rectangle(QImage& image, bool is_gap_tile) {
  if (!_prepare(image)) return;
  const auto key = std::make_tuple(image.width(), image.height(), is_gap_tile);
  if (const auto it = _tile_mask_cache.find(key); it != _tile_mask_cache.end()) {
    _copy_into(image, it->second);
    return;
  }
  QImage mask(image.size(), QImage::Format_Grayscale8);
  mask.fill(0);
  // _gap_diamond paints only once it can no longer fail, so the full diamond used as a fallback
  // starts on a blank mask.
  if (!is_gap_tile || !_gap_diamond(mask)) _full_diamond(mask);
  _copy_into(image, mask);
  _tile_mask_cache.emplace(key, std::move(mask));
}

// Walks the right half of the outline and fills each row back to the mirrored column. At 16x16 the
// corners are (8, 0), (15, 4), (15, 11) and (8, 15).
void DrawingAlgos::generate_hexagonal_pointy_top(QImage& image) {
  if (!_prepare(image)) return;
  const int w = image.width();
  const int h = image.height();
  const QPoint half(w / 2, h / 2), quarter(w / 4, h / 4), three(3 * w / 4, 3 * h / 4);
  const QList<QPoint> edges[] = {
      Geometry::get_line_points(QPoint(half.x(), 0), QPoint(w - 1, quarter.y())),
      Geometry::get_line_points(QPoint(w - 1, quarter.y()), QPoint(w - 1, three.y() - 1)),
      Geometry::get_line_points(QPoint(w - 1, three.y() - 1), QPoint(half.x(), h - 1))};
  for (const QList<QPoint>& edge : edges)
    for (const QPoint& p : edge) {
      _paint(image, p.x(), p.y());
      _paint_rect(image, w - 1 - p.x(), p.x(), p.y(), p.y());
    }
}

// Walks the lower half of the outline and fills each column up to the mirrored row. At 16x16 the
// corners are (0, 8), (4, 15), (11, 15) and (15, 8).
void DrawingAlgos::generate_hexagonal_flat_top(QImage& image) {
  if (!_prepare(image)) return;
  const int w = image.width();
  const int h = image.height();
  const QPoint half(w / 2, h / 2), quarter(w / 4, h / 4), three(3 * w / 4, 3 * h / 4);
  const QList<QPoint> edges[] = {
      Geometry::get_line_points(QPoint(0, half.y()), QPoint(quarter.x(), h - 1)),
      Geometry::get_line_points(QPoint(quarter.x(), h - 1), QPoint(three.x() - 1, h - 1)),
      Geometry::get_line_points(QPoint(three.x() - 1, h - 1), QPoint(w - 1, half.y()))};
  for (const QList<QPoint>& edge : edges)
    for (const QPoint& p : edge) {
      _paint(image, p.x(), p.y());
      _paint_rect(image, p.x(), p.x(), h - 1 - p.y(), p.y());
    }
}

int DrawingAlgos::cached_tile_mask_count() const { return int(_tile_mask_cache.size()); }

// Images already generated keep their pixels, since masks are merged into them by value.
void DrawingAlgos::clear_tile_mask_cache() { _tile_mask_cache.clear(); }
