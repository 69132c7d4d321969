/*
 * Computes mask outlines, mirrored rectangles, point masks and the positions for smoothed or
 * spaced strokes, all from the arguments and without kept state. The outline walk scans the mask
 * row by row, emits a unit segment wherever a set pixel meets an unset one or the border, and
 * joins it to an existing polyline through two indexes of end points. Those indexes must match the
 * first and last corner of every polyline after each join, because they alone decide where the
 * next segment goes.
 */
#include "Tools/Engine/ToolGeometry.h"

#include <QHash>
#include <QLineF>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

// The mask as one byte per pixel, non-zero where set (a grey or alpha mask as it is, other
// formats by their alpha).
QImage set_bytes(const QImage& bitmap) {
  if (bitmap.format() == QImage::Format_Grayscale8 || bitmap.format() == QImage::Format_Alpha8) return bitmap;
  return bitmap.convertToFormat(QImage::Format_Alpha8);
}

// Rounds to the nearest multiple, halves away from zero: with step 8, 11 gives 8 and 12 gives 16.
// A step of 0 leaves the value as it is instead of dividing by it.
double snapped(double v, double step) { return step == 0 ? v : std::round(v / step) * step; }

// The cast to quint32 keeps a negative y from sign-extending into the half that holds x, so (0,
// -1) and (-1, -1) get different keys.
quint64 key(QPoint p) { return (quint64(quint32(p.x())) << 32) | quint32(p.y()); }

// Which polylines begin and which end at each corner. At most four segments meet at a corner,
// so the lists stay tiny.
class EndIndex {
 public:
  void add(QPoint p, int line) { _at[key(p)].push_back(line); }
  void remove(QPoint p, int line) {
    auto it = _at.find(key(p));
    if (it == _at.end()) return;
    auto& v = it.value();
    // The line must be listed under p, since erasing the end iterator is undefined; join keeps
    // this by removing only ends that it added.
    v.erase(std::find(v.begin(), v.end(), line));
  }
  // Removals and additions leave the lists unordered, so the smallest index is searched for; -1
  // means that no polyline has an end here.
  int first(QPoint p) const {
    auto it = _at.constFind(key(p));
    if (it == _at.cend() || it.value().empty()) return -1;
    return *std::min_element(it.value().begin(), it.value().end());
  }

 private:
  QHash<quint64, std::vector<int>> _at;
};

int min_index(int a, int b) {
  if (a < 0) return b;
  if (b < 0) return a;
  return std::min(a, b);
}

}  // namespace

QRect ToolGeometry::flip_rect(const QRect& rect, QSize size, bool horizontal, bool vertical) {
  // Edges as exclusive bounds: left, left + width.
  int x0 = rect.x(), x1 = rect.x() + rect.width();
  int y0 = rect.y(), y1 = rect.y() + rect.height();
  if (horizontal) {
    // In an area 10 wide, a rect from 2 to 5 becomes 5 to 8.
    const int nx0 = size.width() - x1, nx1 = size.width() - x0;
    x0 = nx0;
    x1 = nx1;
  }
  if (vertical) {
    const int ny0 = size.height() - y1, ny1 = size.height() - y0;
    y0 = ny0;
    y1 = ny1;
  }
  // A negative width leaves x1 below x0; min and abs turn x 5 with width -3 into x 2 with width 3.
  return QRect(QPoint(std::min(x0, x1), std::min(y0, y1)), QSize(std::abs(x1 - x0), std::abs(y1 - y0)));
}

// A segment that touches two polylines extends just the earlier one; existing polylines are never
// merged with each other.
void ToolGeometry::add_polylines_segment(QList<QList<QPoint>>& lines, QPoint start, QPoint end) {
  for (QList<QPoint>& line : lines) {
    if (line.first() == start) {
      line.prepend(end);
      return;
    }
    if (line.first() == end) {
      line.prepend(start);
      return;
    }
    if (line.last() == start) {
      line.append(end);
      return;
    }
    if (line.last() == end) {
      line.append(start);
      return;
    }
  }
  lines.append({start, end});
}

QList<QList<QPoint>> ToolGeometry::create_polylines(const QImage& bitmap) {
  QList<QList<QPoint>> lines;
  EndIndex firsts, lasts;
  const auto join = [&](QPoint start, QPoint end) {
    // The lowest index over both corners and both kinds of end is the polyline that a scan from
    // the front would reach first.
    const int i = min_index(min_index(firsts.first(start), firsts.first(end)),
                            min_index(lasts.first(start), lasts.first(end)));
    if (i < 0) {
      firsts.add(start, int(lines.size()));
      lasts.add(end, int(lines.size()));
      lines.append({start, end});
      return;
    }
    QList<QPoint>& line = lines[i];
    // The same order of checks as add_polylines_segment, on the one polyline that wins.
    if (line.first() == start || line.first() == end) {
      // The old end must leave the index before the prepend changes what first() returns; the new
      // end is entered afterwards.
      firsts.remove(line.first(), i);
      line.prepend(line.first() == start ? end : start);
      firsts.add(line.first(), i);
    } else {
      lasts.remove(line.last(), i);
      line.append(line.last() == start ? end : start);
      lasts.add(line.last(), i);
    }
  };
  // One byte per pixel, non-zero where set; runs of unset bytes are skipped 32 or 8 at a time, so
  // the empty part of a large mask costs little next to its outline.
  const QImage mask = set_bytes(bitmap);
  const int w = mask.width(), h = mask.height();
  const auto at = [&](int x, int y) { return mask.constScanLine(y)[x] != 0; };
  for (int y = 0; y < h; ++y) {
    const uchar* row = mask.constScanLine(y);
    int x = 0;
    while (x < w) {
      if (x + 32 <= w) {
        quint64 words[4];
        // memcpy reads the bytes without needing alignment, and the width test keeps it inside the
        // row. An empty row of 100 jumps to 32, 64 and 96, then takes four single steps.
        std::memcpy(words, row + x, 32);
        if ((words[0] | words[1] | words[2] | words[3]) == 0) {
          x += 32;
          continue;
        }
      }
      if (x + 8 <= w) {
        quint64 word;
        std::memcpy(&word, row + x, 8);
        if (word == 0) {
          x += 8;
          continue;
        }
      }
      if (!row[x]) {
        ++x;
        continue;
      }
      const QPoint p(x, y);
      // The border test comes first so that no neighbour outside the mask is read. A lone pixel
      // yields four segments, joined into one closed polyline of five points whose first and last
      // corners are equal.
      if (x == 0 || !row[x - 1]) join(p, p + QPoint(0, 1));
      if (y == 0 || !at(x, y - 1)) join(p, p + QPoint(1, 0));
      if (x == w - 1 || !row[x + 1]) join(p + QPoint(1, 0), p + QPoint(1, 1));
      if (y == h - 1 || !at(x, y + 1)) join(p + QPoint(0, 1), p + QPoint(1, 1));
      ++x;
    }
  }
  return lines;
}

QImage ToolGeometry::fill_bitmap_with_points(const QList<QPoint>& points, QSize size) {
  QImage mask(size, QImage::Format_Grayscale8);
  mask.fill(0);
  const QRect bounds(QPoint(0, 0), size);
  for (const QPoint& p : points) {
    // scanLine does not check the column, so points outside are dropped here.
    if (bounds.contains(p)) mask.scanLine(p.y())[p.x()] = 255;
  }
  return mask;
}

QPointF ToolGeometry::stabilized_position(QPointF center, QPointF pos, double value) {
  const double divisor = std::max(1.0, value);
  return center + (pos - center) / divisor;
}

QPoint ToolGeometry::get_spacing_offset(QPoint pos, QPoint stroke_dimensions, QPoint spacing) {
  const QPoint step = stroke_dimensions + spacing;
  // The offset is the start's distance from the nearest multiple of the step: at 13 with brush 8
  // and spacing 2, the step is 10 and the offset 3.
  return pos - QPoint(int(snapped(pos.x(), step.x())), int(snapped(pos.y(), step.y())));
}

QPoint ToolGeometry::get_spacing_position(QPointF pos, QPoint stroke_dimensions, QPoint spacing,
                                          QPoint spacing_offset) {
  const QPointF step = stroke_dimensions + spacing;
  const QPointF c(snapped(pos.x(), step.x()) + spacing_offset.x(),
                  snapped(pos.y(), step.y()) + spacing_offset.y());
  QPointF best = c;
  double best_distance = QLineF(pos, c).length();
  // The shift by the offset can make a neighbour nearer than the snapped point. With step 10 and
  // offset 3, position 27 snaps to 30 and shifts to 33, 6 away, while 23 is only 4 away and wins.
  for (int j = -1; j <= 1; ++j) {
    for (int i = -1; i <= 1; ++i) {
      const QPointF candidate = c + QPointF(i * step.x(), j * step.y());
      const double d = QLineF(pos, candidate).length();
      if (d < best_distance) {
        best = candidate;
        best_distance = d;
      }
    }
  }
  return QPoint(int(best.x()), int(best.y()));
}
