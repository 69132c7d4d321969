#pragma once

#include <QList>
#include <QPoint>
#include <QPointF>
#include <QLineF>
#include <QRectF>
#include <optional>

// Plane geometry used by the drawing tools, selections and snapping.
class Geometry {
 public:
  // Integer line from a to b by Bresenham's algorithm, both ends included, in order from a.
  // Where the ideal line passes exactly between two pixels the one toward b is taken, so
  // reversing the ends can give different pixels there. The list holds max(|dx|, |dy|) + 1
  // points, so clip ends that come from outside first.
  static QList<QPoint> get_line_points(QPoint a, QPoint b);

  // Even-odd rule; fewer than three vertices contain nothing. Points exactly on an edge may
  // fall either way.
  static bool is_point_in_polygon(const QPointF& point, const QList<QPointF>& polygon);

  // The crossing point of segments a1-a2 and b1-b2, ends included. Parallel segments (also
  // collinear overlapping ones) and degenerate segments give no point.
  static std::optional<QPointF> segment_intersects_segment(const QPointF& a1, const QPointF& a2,
                                                           const QPointF& b1, const QPointF& b2);

  // The point of segment a-b closest to p; a when the segment has no length.
  static QPointF get_closest_point_to_segment(const QPointF& p, const QPointF& a, const QPointF& b);

  // Cubic Bezier from p0 to p1 with absolute control points c0 (after p0) and c1 (before p1).
  static QPointF bezier_point(const QPointF& p0, const QPointF& c0, const QPointF& c1, const QPointF& p1,
                              double t);

  // The curve as points spaced evenly along its length: round(length / bake_interval) equal
  // steps (at least one), so the spacing is close to bake_interval; the first point is p0 and
  // the last p1 exactly. A curve of no length gives {p0, p1}. A non-positive or non-finite
  // interval, or one that would give more than kMaxBakedPoints points, is widened to fit.
  static QList<QPointF> bake_bezier(const QPointF& p0, const QPointF& c0, const QPointF& c1,
                                    const QPointF& p1, double bake_interval);

  // The part of `line` inside `area` (Liang-Barsky), or none. `from`, when given, is where the
  // part starts along the line in the line's own length, so a dash pattern keeps its phase
  // however the line is cut. Lines are clipped before they are stroked: far ends leave
  // QPainter's fixed-point range at high zoom.
  static std::optional<QLineF> clip_line(const QLineF& line, const QRectF& area, double* from = nullptr);

  static constexpr int kMaxBakedPoints = 1 << 16;
};
