/*
 * Stateless helpers for lines, polygons and curves. The segment and clipping functions work with a
 * parameter that is 0 at a line's start and 1 at its end, and return an empty optional when
 * nothing is hit or left. bake_bezier samples a curve through bezier_point and then respaces the
 * points evenly.
 */
#include "Platform/Geometry.h"

#include <QtMath>
#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

// Zero when the vectors are parallel or one has no length.
double _cross(const QPointF& a, const QPointF& b) { return a.x() * b.y() - a.y() * b.x(); }

double _length(const QPointF& v) { return std::hypot(v.x(), v.y()); }

}  // namespace

// Bresenham's algorithm, listing the cells from a to b with both ends included; equal points give
// one cell. (0,0) to (3,1) gives (0,0), (1,0), (2,1), (3,1).
QList<QPoint> Geometry::get_line_points(QPoint a, QPoint b) {
  // 64-bit error terms: the differences of two ints may not fit in an int.
  const qint64 dx = std::llabs(qint64(b.x()) - a.x());
  const qint64 dy = -std::llabs(qint64(b.y()) - a.y());
  const int sx = a.x() < b.x() ? 1 : -1;
  const int sy = a.y() < b.y() ? 1 : -1;
  qint64 err = dx + dy;
  QList<QPoint> points;
  points.reserve(qsizetype(std::max(dx, -dy) + 1));
  int x = a.x();
  int y = a.y();
  while (true) {
    points.append(QPoint(x, y));
    if (x == b.x() && y == b.y()) break;
    // Taken once per step so that both tests see the same error; when both hold, the step is
    // diagonal.
    const qint64 e2 = 2 * err;
    if (e2 >= dy) {
      err += dy;
      x += sx;
    }
    if (e2 <= dx) {
      err += dx;
      y += sy;
    }
  }
  return points;
}

// Even-odd rule: counts the edges crossed by a ray going right from the point, and an odd count
// means inside.
bool Geometry::is_point_in_polygon(const QPointF& point, const QList<QPointF>& polygon) {
  const qsizetype n = polygon.size();
  if (n < 3) return false;
  bool inside = false;
  for (qsizetype i = 0, j = n - 1; i < n; j = i++) {
    const QPointF& pi = polygon[i];
    const QPointF& pj = polygon[j];
    // An edge counts only when exactly one end lies below the other side of this strict
    // comparison, so a vertex shared by two edges is not counted twice. Horizontal edges never
    // pass, which keeps the division below from dividing by zero.
    if ((pi.y() > point.y()) != (pj.y() > point.y())) {
      const double x_cross = pj.x() + (point.y() - pj.y()) * (pi.x() - pj.x()) / (pi.y() - pj.y());
      if (point.x() < x_cross) inside = !inside;
    }
  }
  return inside;
}

std::optional<QPointF> Geometry::segment_intersects_segment(const QPointF& a1, const QPointF& a2,
                                                            const QPointF& b1, const QPointF& b2) {
  const QPointF r = a2 - a1;
  const QPointF s = b2 - b1;
  const double denom = _cross(r, s);
  // Relative to the lengths, so that tiny segments are judged like large ones.
  if (denom == 0.0 || std::abs(denom) <= 1e-12 * _length(r) * _length(s)) return std::nullopt;
  const QPointF w = b1 - a1;
  // Solves a1 + r * t = b1 + s * u. For (0,0)-(4,0) and (1,-1)-(1,1), denom is 8, t is 2 / 8 and u
  // is 4 / 8, so they meet at (1,0). Touching ends count as a hit.
  const double t = _cross(w, s) / denom;
  const double u = _cross(w, r) / denom;
  if (t < 0.0 || t > 1.0 || u < 0.0 || u > 1.0) return std::nullopt;
  return a1 + r * t;
}

QPointF Geometry::get_closest_point_to_segment(const QPointF& p, const QPointF& a, const QPointF& b) {
  const QPointF ab = b - a;
  const double len2 = QPointF::dotProduct(ab, ab);
  // A segment without length would divide by zero below.
  if (len2 <= 0.0) return a;
  const double t = std::clamp(QPointF::dotProduct(p - a, ab) / len2, 0.0, 1.0);
  return a + ab * t;
}

QPointF Geometry::bezier_point(const QPointF& p0, const QPointF& c0, const QPointF& c1, const QPointF& p1,
                               double t) {
  const double u = 1.0 - t;
  return p0 * (u * u * u) + c0 * (3.0 * u * u * t) + c1 * (3.0 * u * t * t) + p1 * (t * t * t);
}

QList<QPointF> Geometry::bake_bezier(const QPointF& p0, const QPointF& c0, const QPointF& c1,
                                     const QPointF& p1, double bake_interval) {
  // A dense polyline first; its length bounds the curve's from below and the control polygon's
  // from above, so the control polygon sizes the sampling.
  const double hull = _length(c0 - p0) + _length(c1 - c0) + _length(p1 - c1);
  if (!std::isfinite(hull) || hull <= 0.0) return {p0, p1};
  // An unusable interval becomes the hull length, which leaves a single step: just the two end
  // points.
  if (!std::isfinite(bake_interval) || bake_interval <= 0.0) bake_interval = hull;
  // The curve is no longer than the hull, so this keeps the result within kMaxBakedPoints.
  bake_interval = std::max(bake_interval, hull / (kMaxBakedPoints - 1));
  const int dense =
      int(std::clamp(std::ceil(hull / bake_interval) * 16.0, 64.0, double(kMaxBakedPoints) * 4));
  QList<QPointF> poly;
  QList<double> dist;
  poly.reserve(dense + 1);
  dist.reserve(dense + 1);
  poly.append(p0);
  dist.append(0.0);
  for (int i = 1; i <= dense; ++i) {
    const QPointF q = i == dense ? p1 : bezier_point(p0, c0, c1, p1, double(i) / dense);
    dist.append(dist.last() + _length(q - poly.last()));
    poly.append(q);
  }
  const double length = dist.last();
  if (length <= 0.0) return {p0, p1};
  // The spacing is adjusted to fit a whole number of steps: length 10 with interval 3 gives 3
  // steps of about 3.33.
  const int steps = std::max(1, int(std::lround(length / bake_interval)));
  QList<QPointF> out;
  out.reserve(steps + 1);
  out.append(p0);
  // Targets only grow, so seg never moves back and the walk passes over the samples once.
  qsizetype seg = 1;
  for (int k = 1; k < steps; ++k) {
    const double target = length * k / steps;
    while (seg < dense && dist[seg] < target) ++seg;
    const double span = dist[seg] - dist[seg - 1];
    const double f = span > 0.0 ? (target - dist[seg - 1]) / span : 0.0;
    out.append(poly[seg - 1] + (poly[seg] - poly[seg - 1]) * f);
  }
  out.append(p1);
  return out;
}

// Liang-Barsky clipping: each side of the area narrows the range t0..t1. For (-10,5)-(10,5) and a
// 10 by 10 area at the origin, the left side gives t0 = 10 / 20 = 0.5, so *from is 10. *from stays
// untouched when nothing is left.
std::optional<QLineF> Geometry::clip_line(const QLineF& line, const QRectF& area, double* from) {
  double t0 = 0, t1 = 1;
  const double dx = line.dx(), dy = line.dy();
  const double p[4] = {-dx, dx, -dy, dy};
  const double q[4] = {line.x1() - area.left(), area.right() - line.x1(), line.y1() - area.top(),
                       area.bottom() - line.y1()};
  for (int i = 0; i < 4; ++i) {
    // The line runs parallel to this side, so it is either wholly outside it or not limited by it.
    if (p[i] == 0) {
      if (q[i] < 0) return std::nullopt;
      continue;
    }
    const double t = q[i] / p[i];
    // A negative p means the line enters across this side, a positive one that it leaves.
    if (p[i] < 0)
      t0 = std::max(t0, t);
    else
      t1 = std::min(t1, t);
    if (t0 > t1) return std::nullopt;
  }
  if (from) *from = t0 * line.length();
  return QLineF(line.pointAt(t0), line.pointAt(t1));
}
