/*
 * Turns drags on a selection's handles into affine transforms of its image, and derives bounds,
 * handle positions and cursors from them. Each transform maps local pixels, (0, 0) to size, to the
 * space the pointer moves in. The functions keep no state between calls: a drag passes its
 * starting transform and gets a new one back. rotation, scale and skew split a matrix into the
 * parts compose rebuilds it from, and clamp decides whether a result is usable.
 */
#include "Classes/SelectionTransform.h"

#include <QLineF>
#include <cmath>

namespace SelectionTransform {

namespace {
constexpr double PI = 3.14159265358979323846;

// fmod keeps the sign of its input, so a negative angle needs one more turn: -90 becomes 270.
double positive_degrees(double radians) {
  double d = std::fmod(radians * 180.0 / PI, 360.0);
  if (d < 0) d += 360.0;
  return d;
}

double flip01(double v) { return v == 0.0 ? 1.0 : (v == 1.0 ? 0.0 : v); }
}  // namespace

// The point opposite the handle, which a resize holds still. A 0.5 is unchanged, so the top middle
// (0.5, 0) anchors at (0.5, 1).
QPointF TransformHandle::anchor() const { return QPointF(flip01(pos.x()), flip01(pos.y())); }

const std::array<TransformHandle, 17>& handles() {
  using T = TransformHandle;
  static const std::array<TransformHandle, 17> table = {{
      {T::PIVOT, {0.5, 0.5}},  {T::SCALE, {0, 0}},     {T::SCALE, {0.5, 0}},  {T::SCALE, {1, 0}},
      {T::SCALE, {1, 0.5}},    {T::SCALE, {1, 1}},     {T::SCALE, {0.5, 1}},  {T::SCALE, {0, 1}},
      {T::SCALE, {0, 0.5}},    {T::ROTATE, {0, 0}},    {T::ROTATE, {1, 0}},   {T::ROTATE, {1, 1}},
      {T::ROTATE, {0, 1}},     {T::SKEW, {0.5, 0}},    {T::SKEW, {1, 0.5}},   {T::SKEW, {0.5, 1}},
      {T::SKEW, {0, 0.5}},
  }};
  return table;
}

// A turn or mirror can make any corner the extreme one, so all four are compared. A 4 x 2 size
// turned by 90 degrees spans x -2 to 0 and y 0 to 4.
QRectF transformed_bounds(QSizeF size, const QTransform& t) {
  const QPointF c[4] = {t.map(QPointF(0, 0)), t.map(QPointF(size.width(), 0)), t.map(QPointF(0, size.height())),
                        t.map(QPointF(size.width(), size.height()))};
  double x0 = c[0].x(), x1 = x0, y0 = c[0].y(), y1 = y0;
  for (const QPointF& p : c) {
    x0 = std::min(x0, p.x());
    x1 = std::max(x1, p.x());
    y0 = std::min(y0, p.y());
    y1 = std::max(y1, p.y());
  }
  return QRectF(QPointF(x0, y0), QPointF(x1, y1));
}

// Rounds up on both axes, negatives included: 2.4 gives 3, -2.5 gives -2, and 3.0000000001 gives 3
// instead of 4.
QPoint transform_top_left(QSizeF size, const QTransform& t) {
  const QRectF b = transformed_bounds(size, t);
  // A hair of tolerance so that 2.9999999 from a float chain still lands on 3.
  return QPoint(int(std::ceil(b.x() - 1e-9)), int(std::ceil(b.y() - 1e-9)));
}

// Direction of the mapped x axis, in radians. A horizontal mirror therefore reads as a half turn,
// with scale reporting the flip as a negative y.
double rotation(const QTransform& t) { return std::atan2(t.m12(), t.m11()); }

// How far the angle between the mapped axes departs from 90 degrees. The determinant's sign undoes
// a mirror first, matching the negative y factor from scale, so compose gets the same matrix back.
// A collapsed axis has no angle and gives 0.
double skew(const QTransform& t) {
  const double det = t.m11() * t.m22() - t.m12() * t.m21();
  const double lx = std::hypot(t.m11(), t.m12()), ly = std::hypot(t.m21(), t.m22());
  if (lx == 0 || ly == 0) return 0;
  const double sign = det < 0 ? -1.0 : 1.0;
  double dot = (t.m11() * t.m21() + t.m12() * t.m22()) * sign / (lx * ly);
  // Rounding can push the cosine just past 1, where acos would return NaN.
  dot = std::clamp(dot, -1.0, 1.0);
  return std::acos(dot) - PI * 0.5;
}

QPointF scale(const QTransform& t) {
  const double det = t.m11() * t.m22() - t.m12() * t.m21();
  return QPointF(std::hypot(t.m11(), t.m12()), (det < 0 ? -1.0 : 1.0) * std::hypot(t.m21(), t.m22()));
}

QTransform compose(double rot, QPointF s, double sk, QPointF origin) {
  return QTransform(std::cos(rot) * s.x(), std::sin(rot) * s.x(), -std::sin(rot + sk) * s.y(),
                    std::cos(rot + sk) * s.y(), origin.x(), origin.y());
}

// Enlarges a result thinner than one pixel, keeping its translation, or returns nullopt if it
// stays unusable. A width of 10 scaled by 0.05 spans 0.5, so the x axis is divided by 0.5 and
// spans 1. A span of exactly 0 is not divided and fails the determinant test.
std::optional<QTransform> clamp(const QTransform& t, QSizeF size) {
  QTransform out = t;
  const QRectF b = transformed_bounds(size, t);
  if (b.width() < 1.0 || b.height() < 1.0) {
    double m11 = t.m11(), m12 = t.m12(), m21 = t.m21(), m22 = t.m22();
    if (b.width() > 0.0 && b.width() < 1.0) {
      m11 /= b.width();
      m12 /= b.width();
    }
    if (b.height() > 0.0 && b.height() < 1.0) {
      m21 /= b.height();
      m22 /= b.height();
    }
    out = QTransform(m11, m12, m21, m22, t.dx(), t.dy());
  }
  const double values[6] = {out.m11(), out.m12(), out.m21(), out.m22(), out.dx(), out.dy()};
  // NaN compares false in the determinant and size tests below, so it has to be caught here.
  for (double v : values) {
    if (!std::isfinite(v)) return std::nullopt;
  }
  const double det = out.m11() * out.m22() - out.m12() * out.m21();
  // A singular transform cannot be inverted by the next drag.
  if (std::abs(det) < 1e-12) return std::nullopt;
  const QRectF ob = transformed_bounds(size, out);
  if (ob.width() > MAX_SIDE || ob.height() > MAX_SIDE) return std::nullopt;
  return out;
}

// Applies m after t, with the mapped pivot moved to the origin and back. The pivot stays put as
// long as m itself has no translation.
QTransform about_pivot(const QTransform& t, QPointF pivot, const QTransform& m) {
  const QPointF p = t.map(pivot);
  return t * QTransform::fromTranslate(-p.x(), -p.y()) * m * QTransform::fromTranslate(p.x(), p.y());
}

// The angle is absolute: only its difference from the current rotation is applied, so repeated
// calls do not accumulate.
QTransform rotate_to(const QTransform& t, QPointF pivot, double angle) {
  QTransform m;
  m.rotateRadians(angle - rotation(t));
  return about_pivot(t, pivot, m);
}

// Replaces the skew and keeps the translation, so local (0, 0) stays in place rather than a pivot.
QTransform shear_to(const QTransform& t, double angle) {
  return compose(rotation(t), scale(t), angle, QPointF(t.dx(), t.dy()));
}

QTransform resize_handle(const QTransform& start, QSizeF size, const TransformHandle& handle, QPointF drag_start,
                         QPointF delta, bool shape_center, bool shape_perfect) {
  bool invertible = false;
  const QTransform inv = start.inverted(&invertible);
  if (!invertible || size.width() <= 0 || size.height() <= 0) return start;
  // Subtracting two mapped points cancels the translation, leaving the drag as a vector along the
  // image's own axes.
  const QPointF d = inv.map(drag_start + delta) - inv.map(drag_start);
  const double w = size.width(), h = size.height();
  QPointF a = handle.anchor();
  // An anchor at 0 means the far edge is dragged, so moving outwards is positive; at 1 the sign
  // reverses. With w = 10, the right edge moved by 5 or the left by -5 both give 1.5. An anchor at
  // 0.5 leaves the axis alone.
  double sx = a.x() == 0 ? (w + d.x()) / w : (a.x() == 1 ? (w - d.x()) / w : 1.0);
  double sy = a.y() == 0 ? (h + d.y()) / h : (a.y() == 1 ? (h - d.y()) / h : 1.0);
  // Replaced only after the factors are known, since they depend on which edge is dragged.
  if (shape_center) a = QPointF(0.5, 0.5);
  if (shape_perfect) {
    // A side handle dragged past its anchor mirrors only its own axis, hence the absolute value; a
    // corner passes the sign on to both.
    if (a.x() == 0 || a.x() == 1)
      sy = a.y() == 0.5 ? std::abs(sx) : sx;
    else
      sx = std::abs(sy);
  }
  const QPointF anchor_local(a.x() * w, a.y() * h);
  const QPointF fixed = start.map(anchor_local);
  QTransform out(start.m11() * sx, start.m12() * sx, start.m21() * sy, start.m22() * sy, start.dx(), start.dy());
  const QPointF moved = out.map(anchor_local);
  // Scaling moves the anchor, so the translation takes up the difference. For an identity start
  // and a left edge scaled by 1.5 at w = 10, the anchor goes from 10 to 15 and dx becomes -5.
  return QTransform(out.m11(), out.m12(), out.m21(), out.m22(), out.dx() + fixed.x() - moved.x(),
                    out.dy() + fixed.y() - moved.y());
}

// Returns the turn since the drag began, not the absolute angle rotate_to expects. Snapping uses
// steps of 22.5 degrees, so 100 becomes 90, and 359 rounds up to a full turn.
double rotate_drag_angle(const QTransform& start, QPointF pivot, QPointF drag_start, QPointF pointer,
                         bool shape_perfect) {
  const QPointF p = start.map(pivot);
  const QPointF a = pointer - p, b = drag_start - p;
  double angle = std::atan2(a.y(), a.x()) - std::atan2(b.y(), b.x());
  angle = std::fmod(angle, 2 * PI);
  if (angle < 0) angle += 2 * PI;
  if (shape_perfect) angle = std::round(angle / (PI / 8)) * (PI / 8);
  return angle;
}

QTransform skew_handle(const QTransform& start, QSizeF size, QPointF pivot, const TransformHandle& handle,
                       QPointF delta) {
  if (size.width() <= 0 || size.height() <= 0) return start;
  const QPointF p = start.map(pivot);
  const QPointF hp = start.map(QPointF(handle.pos.x() * size.width(), handle.pos.y() * size.height()));
  // Rounded so that a handle turned to exactly 135 degrees by a float chain counts as 135.
  double deg = std::round(positive_degrees(std::atan2(hp.y() - p.y(), hp.x() - p.x())) * 1e6) / 1e6;
  // Rounding can lift 359.9999999 to 360, which belongs with 0.
  if (deg >= 360.0) deg -= 360.0;
  bool vertical = false;
  QPointF dv = delta;
  if (deg >= 315.0 || deg <= 45.0) {
    vertical = true;
  } else if (deg > 45.0 && deg < 135.0) {
    vertical = false;
  } else if (deg > 135.0 && deg < 225.0) {
    vertical = true;
    // Left of the pivot the x offsets are negative, so the sign is turned to make that side follow
    // the pointer; the last branch does the same for x above the pivot.
    dv.setY(-dv.y());
  } else {
    dv.setX(-dv.x());
  }
  const QTransform m = vertical ? QTransform(1, dv.y() / size.height(), 0, 1, 0, 0)
                                : QTransform(1, 0, dv.x() / size.width(), 1, 0, 0);
  return about_pivot(start, pivot, m);
}

QPointF handle_position(const QTransform& t, QSizeF size, const TransformHandle& handle, double zoom) {
  QPointF pos = t.map(QPointF(handle.pos.x() * size.width(), handle.pos.y() * size.height()));
  if (handle.type == TransformHandle::ROTATE || handle.type == TransformHandle::SKEW) {
    // Dropping the scale keeps a stretched image from bending the outward direction. Dividing by
    // zoom below keeps the gap constant on screen.
    const QTransform no_scale = compose(rotation(t), QPointF(1, 1), skew(t), QPointF());
    const QPointF dir = no_scale.map(handle.direction());
    const double len = std::hypot(dir.x(), dir.y());
    if (len > 0 && zoom > 0) pos += dir / len * (RS_HANDLE_DISTANCE * 10.0 / zoom);
  }
  return pos;
}

ResizeCursor resize_cursor(double degrees, bool mirror) {
  double d = std::fmod(degrees, 360.0);
  if (d < 0) d += 360.0;
  // Sectors are 45 degrees wide and centred on multiples of 45. Opposite directions share a
  // cursor, hence the modulo: 200 falls in sector 4, which becomes 0, horizontal.
  const int sector = int(std::floor((d + 22.5) / 45.0)) % 4;
  switch (sector) {
    case 0:
      return ResizeCursor::HORIZONTAL;
    case 1:
      return mirror ? ResizeCursor::BDIAG : ResizeCursor::FDIAG;
    case 2:
      return ResizeCursor::VERTICAL;
    default:
      return mirror ? ResizeCursor::FDIAG : ResizeCursor::BDIAG;
  }
}

}  // namespace SelectionTransform
