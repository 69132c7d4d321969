/*
 * Works out which pixels rectangles, ellipses, lines, curves and polygons cover, as point lists or
 * as spans, which are runs x0 to x1 on a row y with both ends included. The outline and filled
 * shapes start at (0, 0), so a caller places them, for spans with translated. Spans are the common
 * form after that: to_spans makes them from points, with_mirror_copies adds the reflected ones,
 * and preview_image paints them into a mask. Curves are sampled first and the samples then joined
 * by lines. Nothing is kept between calls.
 */
#include "Tools/Engine/ShapeRaster.h"

#include <QHash>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "Classes/Project.h"
#include "Platform/Geometry.h"
#include "Services/Model/DrawingAlgos.h"
#include "Tools/Engine/Mirroring.h"
#include "Tools/Engine/StrokeEngine.h"

// Both corners belong to the rectangle, hence the + 1: from x 2 to x 5 it is 4 wide. A perfect
// shape takes the longer distance when drawn from its centre, but the shorter one when drawn from
// a corner.
QRect ShapeRaster::result_rect(QPoint origin, QPoint dest, bool perfect, bool center) {
  QPoint a, b;
  if (center) {
    QPoint d = dest - origin;
    if (perfect) {
      const int m = std::max(std::abs(d.x()), std::abs(d.y()));
      d = QPoint(m, m);
    }
    a = origin - d;
    b = origin + d;
  } else if (perfect) {
    const int s = std::min(std::abs(origin.x() - dest.x()), std::abs(origin.y() - dest.y()));
    // The origin stays a corner whichever way the drag goes: from (10, 10) to (4, 7) s is 3, and
    // the square covers 7 to 10 on both axes.
    const int left = origin.x() < dest.x() ? origin.x() : origin.x() - s;
    const int top = origin.y() < dest.y() ? origin.y() : origin.y() - s;
    return QRect(left, top, s + 1, s + 1);
  } else {
    a = origin;
    b = dest;
  }
  const int x = std::min(a.x(), b.x()), y = std::min(a.y(), b.y());
  return QRect(x, y, std::abs(a.x() - b.x()) + 1, std::abs(a.y() - b.y()) + 1);
}

// Points can repeat: the bottom corners come from both loops, and a rectangle one pixel high lists
// its row twice. An empty size adds nothing.
void ShapeRaster::rectangle_points(QList<QPoint>& out, QPoint pos, QSize size) {
  if (size.width() <= 0 || size.height() <= 0) return;
  const int right = pos.x() + size.width() - 1, bottom = pos.y() + size.height() - 1;
  for (int x = pos.x(); x <= right; ++x) {
    out.append(QPoint(x, pos.y()));
    out.append(QPoint(x, bottom));
  }
  for (int y = pos.y() + 1; y <= bottom; ++y) {
    out.append(QPoint(pos.x(), y));
    out.append(QPoint(right, y));
  }
}

QList<QPoint> ShapeRaster::rectangle_outline(QSize size, int thickness) {
  QList<QPoint> out;
  const int t = std::max(thickness, 1);
  for (int i = 0; i < t; ++i) {
    // The rings are nested one pixel apart, half of the thickness outside the given size and half
    // inside. For size 5 and thickness 3 they are 7, 5 and 3 wide, starting at 0, 1 and 2. Rings
    // shrunk to nothing are dropped by rectangle_points.
    const int grow = t - 1 - 2 * i;
    rectangle_points(out, QPoint(i, i), size + QSize(grow, grow));
  }
  return out;
}

QList<ShapeRaster::Span> ShapeRaster::rectangle_filled(QSize size, int thickness) {
  // Grows the size as the outermost ring of rectangle_outline does, so filled and outlined shapes
  // cover the same area.
  const int o = std::max(thickness, 1) - 1;
  const int w = size.width() + o, h = size.height() + o;
  QList<Span> out;
  if (w <= 0 || h <= 0) return out;
  out.reserve(h);
  for (int y = 0; y < h; ++y) out.append({y, 0, w - 1});
  return out;
}

QList<QPoint> ShapeRaster::ellipse_outline(QSize size, int thickness) {
  const int t = std::max(thickness, 1);
  if (t == 1) return DrawingAlgos::get_ellipse_points(QPoint(0, 0), size);
  const int o = t - 1;
  const QSize n = size + QSize(o, o);
  // The inner ring is the inmost layer of the border itself: size 10 with thickness 3 gives an
  // outer ring of 12 and an inner one of 8 at (2, 2), so the border takes pixels 0 to 2 on the
  // axis.
  const QSize inner = n - QSize(2 * o, 2 * o);
  // An inner ring of at most 2 by 2 encloses no free pixel, so the shape is simply filled.
  if (inner.width() <= 2 && inner.height() <= 2)
    return DrawingAlgos::get_ellipse_points_filled(QPoint(0, 0), size, t);
  if (n.width() <= 0 || n.height() <= 0) return {};
  // Both rings in one bitmap; the ring between them is found by walking each short-axis line
  // from the edge towards the middle.
  QList<uchar> bits(qsizetype(n.width()) * n.height(), 0);
  const auto set = [&](const QList<QPoint>& points) {
    for (const QPoint& p : points)
      if (p.x() >= 0 && p.y() >= 0 && p.x() < n.width() && p.y() < n.height())
        bits[qsizetype(p.y()) * n.width() + p.x()] = 1;
  };
  set(DrawingAlgos::get_ellipse_points(QPoint(0, 0), n));
  set(DrawingAlgos::get_ellipse_points(QPoint(o, o), inner));
  // From here s counts along the shorter axis and l along the longer one; at turns the pair back
  // into x and y.
  const bool long_is_y = n.width() <= n.height();
  const int S = std::min(n.width(), n.height()), L = std::max(n.width(), n.height());
  const int half = (L + 1) / 2;
  const auto at = [&](int s, int l) { return long_is_y ? QPoint(s, l) : QPoint(l, s); };
  const auto bit = [&](int s, int l) {
    if (l < 0 || l >= L) return false;
    const QPoint p = at(s, l);
    return bits[qsizetype(p.y()) * n.width() + p.x()] != 0;
  };
  QList<QPoint> out;
  // One quarter is worked out and reflected into the other three. On a middle line of an odd size
  // the reflections coincide, so points can repeat.
  const auto take = [&](int s, int l) {
    out.append(at(s, l));
    out.append(at(s, L - 1 - l));
    out.append(at(S - 1 - s, l));
    out.append(at(S - 1 - s, L - 1 - l));
  };
  for (int s = 0; s < (S + 1) / 2; ++s) {
    // Up to line o there is no hole yet, as the inner ring begins on that line: everything from
    // the first outline pixel to the middle is border.
    if (s <= o) {
      bool on = false;
      for (int l = 0; l < half; ++l) {
        on = on || bit(s, l);
        if (on) take(s, l);
      }
    } else {
      // Further in, the border runs from the first pixel met from the edge to the last one before
      // the middle, which belongs to the inner ring.
      int l1 = 0, l2 = 0;
      for (int l = 0; l < half; ++l)
        if (bit(s, l)) {
          l1 = l;
          break;
        }
      for (int l = half; l >= 1; --l)
        if (bit(s, l)) {
          l2 = l;
          break;
        }
      for (int l = l1; l <= l2; ++l) take(s, l);
    }
  }
  return out;
}

QList<ShapeRaster::Span> ShapeRaster::ellipse_filled(QSize size, int thickness) {
  // The filled ellipse is convex along every row: the outline's extremes of a row bound it.
  const int o = std::max(thickness, 1) - 1;
  const QSize n = size + QSize(o, o);
  QList<Span> out;
  if (n.width() <= 0 || n.height() <= 0) return out;
  QList<int> lo(n.height(), INT_MAX), hi(n.height(), INT_MIN);
  for (const QPoint& p : DrawingAlgos::get_ellipse_points(QPoint(0, 0), n)) {
    if (p.y() < 0 || p.y() >= n.height()) continue;
    lo[p.y()] = std::min(lo[p.y()], p.x());
    hi[p.y()] = std::max(hi[p.y()], p.x());
  }
  // A row without outline pixels still has lo at INT_MAX and hi at INT_MIN, and so gives no span.
  for (int y = 0; y < n.height(); ++y)
    if (lo[y] <= hi[y]) out.append({y, lo[y], hi[y]});
  return out;
}

// One span per point, in the same order and with repeats kept; neighbouring points are not joined.
QList<ShapeRaster::Span> ShapeRaster::to_spans(const QList<QPoint>& points) {
  QList<Span> out;
  out.reserve(points.size());
  for (const QPoint& p : points) out.append({p.y(), p.x(), p.x()});
  return out;
}

QRect ShapeRaster::bounds(const QList<Span>& spans) {
  if (spans.isEmpty()) return {};
  int x0 = INT_MAX, x1 = INT_MIN, y0 = INT_MAX, y1 = INT_MIN;
  for (const Span& s : spans) {
    x0 = std::min(x0, s.x0);
    x1 = std::max(x1, s.x1);
    y0 = std::min(y0, s.y);
    y1 = std::max(y1, s.y);
  }
  // This QRect constructor counts both corners as inside, which fits the inclusive span ends.
  return QRect(QPoint(x0, y0), QPoint(x1, y1));
}

// Takes the list by value and moves that copy, so the caller's spans stay as they were.
QList<ShapeRaster::Span> ShapeRaster::translated(QList<Span> spans, QPoint by) {
  for (Span& s : spans) {
    s.y += by.y();
    s.x0 += by.x();
    s.x1 += by.x();
  }
  return spans;
}

ShapeRaster::LineConstraint ShapeRaster::line_angle_constraint(QPoint start, QPoint end, AngleSnap snap) {
  const QPointF diff = QPointF(end - start);
  double angle = std::atan2(diff.y(), diff.x()) * 180.0 / M_PI;
  const double distance = std::hypot(diff.x(), diff.y());
  QPointF result = QPointF(end);
  const auto sign = [](double v) { return v > 0 ? 1.0 : (v < 0 ? -1.0 : 0.0); };
  if (snap == AngleSnap::PIXEL_STEPS) {
    angle = std::round(angle / 22.5) * 22.5;
    // Multiples of 45 are whole numbers and the odd multiples of 22.5 are not, so this tells the
    // two kinds apart.
    if (angle != std::floor(angle)) {
      // An odd multiple of 22.5: steps of exactly two pixels along the longer axis.
      const bool wide = std::abs(diff.x()) > std::abs(diff.y());
      const QPointF v = wide ? QPointF(2, 1) : QPointF(1, 2);
      const QPointF s(sign(diff.x()), sign(diff.y()));
      const QPointF dir(s.x() * v.x(), s.y() * v.y());
      // k projects the pointer onto the step direction. From (0, 0) to (9, 4) the direction is (2,
      // 1), k is 4.4 and f is 4; taking one pixel off (8, 4) gives (7, 3), so the line spans 8 by
      // 4 pixels, four full steps of two.
      const double k = (diff.x() * dir.x() + diff.y() * dir.y()) / (dir.x() * dir.x() + dir.y() * dir.y());
      const QPointF p(std::round(std::abs(k * dir.x())), std::round(std::abs(k * dir.y())));
      const double f = wide ? p.y() : p.x();
      result = QPointF(start) + dir * f - s;
      // The real slope of the steps is shown, about 26.57 degrees rather than 22.5.
      angle = std::atan2(dir.y(), dir.x()) * 180.0 / M_PI;
    } else {
      const double r = angle * M_PI / 180.0;
      // The snapped end keeps the pointer's distance from the start; just the direction changes.
      result = QPointF(start) + QPointF(std::cos(r), std::sin(r)) * distance;
    }
  } else if (snap == AngleSnap::FIFTEEN_DEGREES) {
    angle = std::round(angle / 15.0) * 15.0;
    const double r = angle * M_PI / 180.0;
    result = QPointF(start) + QPointF(std::cos(r), std::sin(r)) * distance;
  }
  // y grows downwards, so the sign is turned to count angles anticlockwise: a line straight up has
  // -90 here and shows 90, one straight down shows 270.
  double shown = -angle;
  if (shown < 0) shown += 360.0;
  shown = std::round(shown * 100.0) / 100.0;
  if (shown == 0.0) shown = 0.0;  // no "-0"
  return {QPoint(int(std::round(result.x())), int(std::round(result.y()))),
          QString::number(shown) + QStringLiteral("°")};
}

// The given spans come first, then the copies in the order of mirror_array. The diagonal flags
// have no effect here.
QList<ShapeRaster::Span> ShapeRaster::with_mirror_copies(const QList<Span>& spans, const Mirroring& mirroring,
                                                         const Project& project) {
  QList<Span> out = spans;
  const auto add = [&](bool h, bool v) {
    for (const Span& s : spans) {
      Span m = s;
      if (h) {
        // Reflection swaps the ends: with a symmetry point of 15, the span 2 to 5 becomes 10 to
        // 13. Sorting them keeps x0 at or below x1, which preview_image and bounds rely on.
        const int a = Mirroring::calculate_mirror_horizontal(QPoint(s.x1, s.y), project).x();
        const int b = Mirroring::calculate_mirror_horizontal(QPoint(s.x0, s.y), project).x();
        m.x0 = std::min(a, b);
        m.x1 = std::max(a, b);
      }
      if (v) m.y = Mirroring::calculate_mirror_vertical(QPoint(s.x0, s.y), project).y();
      out.append(m);
    }
  };
  if (mirroring.horizontal_mirror && mirroring.vertical_mirror) add(true, true);
  if (mirroring.horizontal_mirror) add(true, false);
  if (mirroring.vertical_mirror) add(false, true);
  return out;
}

QImage ShapeRaster::preview_image(const QList<Span>& spans, QSize canvas, QPoint* position) {
  // Spans may lie partly or wholly off the canvas; the image covers just the part of their bounds
  // inside it. With nothing inside, the result is a null image.
  const QRect area = bounds(spans) & QRect(QPoint(0, 0), canvas);
  if (position) *position = area.topLeft();
  if (area.isEmpty()) return {};
  QImage image(area.size(), QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  for (const Span& s : spans) {
    if (s.y < area.top() || s.y > area.bottom()) continue;
    const int x0 = std::max(s.x0, area.left()), x1 = std::min(s.x1, area.right());
    if (x0 > x1) continue;
    auto* row = reinterpret_cast<quint32*>(image.scanLine(s.y - area.top()));
    // Opaque white has the same value premultiplied or not, so it can be written straight into the
    // row.
    std::fill(row + (x0 - area.left()), row + (x1 - area.left()) + 1, 0xffffffffu);
  }
  return image;
}

// The in and out handles are offsets from their point. A path of one point gives that point alone,
// from which curve_pixels then makes no pixels.
QList<QPointF> ShapeRaster::sample_curve(const QList<CurvePoint>& path, double interval) {
  QList<QPointF> out;
  if (path.isEmpty()) return out;
  out.append(path.first().position);
  for (qsizetype i = 0; i + 1 < path.size(); ++i) {
    const CurvePoint& a = path[i];
    const CurvePoint& b = path[i + 1];
    const QList<QPointF> part =
        Geometry::bake_bezier(a.position, a.position + a.out, b.position + b.in, b.position, interval);
    // Starts at 1 so that the joint of two segments is not listed twice.
    for (qsizetype k = 1; k < part.size(); ++k) out.append(part[k]);
  }
  return out;
}

QList<QPoint> ShapeRaster::curve_pixels(const QList<QPointF>& samples, int thickness) {
  QList<QPoint> out;
  // Cut to whole numbers, but a sample a rounding error short of a whole number (the sampling's
  // float noise on a straight segment) counts as that number.
  const auto cut_one = [](double v) {
    const double r = std::round(v);
    // 4.9999999 becomes 5, while 4.7 becomes 4 and -0.5 becomes 0.
    return int(std::abs(v - r) < 1e-6 ? r : std::trunc(v));
  };
  const auto cut = [&](const QPointF& p) { return QPoint(cut_one(p.x()), cut_one(p.y())); };
  for (qsizetype i = 0; i + 1 < samples.size(); ++i)
    out.append(StrokeEngine::bresenham_line_thickness(cut(samples[i]), cut(samples[i + 1]), thickness));
  return out;
}

QList<ShapeRaster::Span> ShapeRaster::polygon_fill(const QList<QPointF>& polygon, const QRect& rect) {
  QList<Span> out;
  polygon_fill_each(polygon, rect, [&out](int y, int x0, int x1) { out.append({y, x0, x1}); });
  return out;
}

// Scans row by row and hands over runs from top to bottom and left to right; runs on one row don't
// overlap. Where the polygon crosses itself, the even-odd rule decides what is inside. The rect's
// last row and column are not visited: a 10 by 10 rect at (0, 0) gives rows and columns 0 to 8.
void ShapeRaster::polygon_fill_each(const QList<QPointF>& polygon, const QRect& rect,
                                    const std::function<void(int, int, int)>& visit) {
  const qsizetype n = polygon.size();
  if (n < 3 || rect.width() < 2 || rect.height() < 2) return;
  // An edge crosses row y when exactly one end lies below it, that is for the rows from
  // ceil(lower y) up to ceil(upper y) - 1; horizontal edges cross none. Each edge keeps its ends
  // in polygon order so its crossings are worked out exactly as by the per-pixel test.
  struct Edge {
    QPointF from;
    QPointF to;
    int first_row;
    int end_row;
  };
  const int top = rect.top(), bottom = rect.bottom();
  // Clamps while still a double, since a far-off coordinate would not fit into an int.
  const auto row_at = [&](double v) { return int(std::clamp(std::ceil(v), double(top), double(bottom))); };
  std::vector<Edge> edges;
  edges.reserve(size_t(n));
  for (qsizetype i = 0, j = n - 1; i < n; j = i++) {
    const QPointF& pi = polygon[i];
    const QPointF& pj = polygon[j];
    if (!std::isfinite(pi.y()) || !std::isfinite(pj.y())) continue;
    const int first = row_at(std::min(pi.y(), pj.y()));
    const int end = row_at(std::max(pi.y(), pj.y()));
    // Drops edges that cross no row in range, such as one from y 2.2 to 2.8, where both ends round
    // up to 3. The edges kept have ends of different y, so the division for the crossing below
    // can't be by zero.
    if (first < end) edges.push_back({pj, pi, first, end});
  }
  std::sort(edges.begin(), edges.end(),
            [](const Edge& a, const Edge& b) { return a.first_row < b.first_row; });

  // The active edges with their crossing on the current row, kept in the order of the last
  // row's crossings: from one row to the next that order barely changes, so the insertion sort
  // below does little work.
  struct Active {
    // Points into edges, which therefore must not grow or be sorted again once the scan has begun.
    const Edge* edge;
    double x;
  };
  std::vector<Active> active;
  size_t next = 0;
  for (int y = top; y < bottom; ++y) {
    // end_row is exclusive, so at a corner on a whole row the edge that ends leaves before the one
    // that starts there joins, and the corner isn't counted twice.
    std::erase_if(active, [y](const Active& a) { return a.edge->end_row <= y; });
    for (; next < edges.size() && edges[next].first_row <= y; ++next) active.push_back({&edges[next], 0});
    if (active.empty()) {
      if (next == edges.size()) break;
      // Skips the empty rows in one go; the loop's own increment then lands on the next edge's
      // first row.
      y = edges[next].first_row - 1;
      continue;
    }
    for (Active& a : active) {
      const QPointF& pj = a.edge->from;
      const QPointF& pi = a.edge->to;
      a.x = pj.x() + (y - pj.y()) * (pi.x() - pj.x()) / (pi.y() - pj.y());
    }
    for (size_t k = 1; k < active.size(); ++k) {
      const Active moving = active[k];
      size_t m = k;
      for (; m > 0 && moving.x < active[m - 1].x; --m) active[m] = active[m - 1];
      active[m] = moving;
    }
    for (size_t k = 0; k + 1 < active.size(); k += 2) {
      // Inside for x from the crossing at k up to before the one at k + 1.
      const double lo = std::ceil(active[k].x);
      // A pixel exactly on the left crossing is inside and one on the right crossing is not, so
      // polygons sharing an edge don't both claim it: crossings at 2.0 and 5.0 give 2 to 4, and
      // 2.3 and 5.5 give 3 to 5.
      const double hi = std::ceil(active[k + 1].x) - 1;
      const int x0 = int(std::max(lo, double(rect.left())));
      const int x1 = int(std::min(hi, double(rect.right() - 1)));
      if (x0 <= x1) visit(y, x0, x1);
    }
  }
}
