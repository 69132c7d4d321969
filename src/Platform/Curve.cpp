/*
 * Keeps control points sorted by x and evaluates the curve between them. All insertion and moving
 * goes through add_point(), which holds the order that sample() relies on to find its segment.
 * Edits with a valid index raise the revision, so holders of a shared curve can tell that it
 * changed.
 */
#include "Platform/Curve.h"

#include <algorithm>
#include <cmath>

// NaN needs its own case because std::clamp would pass it through; infinities end at 0 or 1.
double Curve::_clamp01(double v) { return std::isnan(v) ? 0.0 : std::clamp(v, 0.0, 1.0); }

QPointF Curve::get_point_position(int index) const { return _valid(index) ? _points[index].pos : QPointF(); }

double Curve::get_point_left_tangent(int index) const {
  return _valid(index) ? _points[index].left_tangent : 0.0;
}

double Curve::get_point_right_tangent(int index) const {
  return _valid(index) ? _points[index].right_tangent : 0.0;
}

// With offsets 0, 0.5, 0.5 and 1, adding 0.5 skips three points and returns 3.
int Curve::add_point(const QPointF& pos, double left_tangent, double right_tangent) {
  const Point p{QPointF(_clamp01(pos.x()), _clamp01(pos.y())), left_tangent, right_tangent};
  int i = 0;
  while (i < _points.size() && _points[i].pos.x() <= p.pos.x()) ++i;
  _points.insert(i, p);
  ++_revision;
  return i;
}

void Curve::remove_point(int index) {
  if (!_valid(index)) return;
  _points.removeAt(index);
  ++_revision;
}

void Curve::clear_points() {
  _points.clear();
  ++_revision;
}

// Clamping and the revision step are left to add_point(). With offsets 0, 0.5 and 1, moving index
// 0 to 0.7 returns 1, so callers must continue with the returned index; -1 means the index was
// invalid.
int Curve::set_point_offset(int index, double offset) {
  if (!_valid(index)) return -1;
  Point p = _points.takeAt(index);
  p.pos.setX(offset);
  return add_point(p.pos, p.left_tangent, p.right_tangent);
}

void Curve::set_point_value(int index, double value) {
  if (!_valid(index)) return;
  _points[index].pos.setY(_clamp01(value));
  ++_revision;
}

void Curve::set_point_left_tangent(int index, double tangent) {
  if (!_valid(index)) return;
  _points[index].left_tangent = tangent;
  ++_revision;
}

void Curve::set_point_right_tangent(int index, double tangent) {
  if (!_valid(index)) return;
  _points[index].right_tangent = tangent;
  ++_revision;
}

double Curve::sample(double x) const {
  if (_points.isEmpty()) return 0.0;
  if (std::isnan(x) || x <= _points.first().pos.x()) return _points.first().pos.y();
  if (x >= _points.last().pos.x()) return _points.last().pos.y();
  // Finds the first point beyond x. Where points share an offset, the last of them starts the
  // segment, so the curve jumps there.
  int hi = 1;
  while (hi < _points.size() && _points[hi].pos.x() <= x) ++hi;
  const Point& a = _points[hi - 1];
  const Point& b = _points[hi];
  const double span = b.pos.x() - a.pos.x();
  if (span <= 0.0) return b.pos.y();
  const double t = (x - a.pos.x()) / span;
  const double d = span / 3.0;
  const double y0 = a.pos.y();
  const double y3 = b.pos.y();
  // An infinite slope turns the segment into a step at that end.
  if (!std::isfinite(a.right_tangent) || !std::isfinite(b.left_tangent)) return t < 0.5 ? y0 : y3;
  const double y1 = y0 + d * a.right_tangent;
  const double y2 = y3 - d * b.left_tangent;
  const double u = 1.0 - t;
  // From (0, 0) to (1, 1) with zero slopes, y1 is 0 and y2 is 1, so x = 0.25 gives 0.140625 +
  // 0.015625 = 0.15625. Steep slopes can carry the result outside 0..1.
  return u * u * u * y0 + 3.0 * u * u * t * y1 + 3.0 * u * t * t * y2 + t * t * t * y3;
}
