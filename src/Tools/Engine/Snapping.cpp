/*
 * Pulls a pointer position onto the grid, guides or perspective lines, with no state kept between
 * calls. snap_position runs the stages in a fixed order: grid boundary, then grid centre on that
 * result, then guides and perspective lines, which compete for the smallest distance from the
 * position the grid stages left. A line hit replaces the grid result. Snapped results are floored
 * to whole pixels, while a position nothing catches comes back unchanged.
 */
#include "Tools/Engine/Snapping.h"

#include <QLineF>
#include <QVariantMap>
#include <algorithm>
#include <cmath>

namespace {

QPointF floor_point(QPointF p) { return QPointF(std::floor(p.x()), std::floor(p.y())); }

// Halves round away from zero, so 12 with step 8 gives 16. A zero step would divide by zero, hence
// the value passes through.
double snapped(double v, double step) { return step == 0 ? v : std::round(v / step) * step; }

double distance(QPointF a, QPointF b) { return QLineF(a, b).length(); }

}  // namespace

std::optional<QPointF> Snapping::get_closest_point_to_segment(QPointF pos, double dist, QPointF s1,
                                                              QPointF s2) {
  const QPointF dir = s2 - s1;
  const double len = std::hypot(dir.x(), dir.y());
  if (len == 0) return std::nullopt;
  const QPointF normal(-dir.y() / len, dir.x() / len);
  // A probe of length 2 * dist through pos, at right angles to the segment. For (0,0)-(10,0), pos
  // (4,3) and dist 5 it runs from (4,-2) to (4,8), crosses, and t = 40/100 gives (4,0). A pos
  // beyond either end misses, however near it is.
  const QLineF test(pos - dist * normal, pos + dist * normal);
  const QLineF segment(s1, s2);
  QPointF crossing;
  if (test.intersects(segment, &crossing) != QLineF::BoundedIntersection) return std::nullopt;
  // The closest point of the segment: the projection of pos, kept inside the segment.
  const double t = std::clamp(QPointF::dotProduct(pos - s1, dir) / (len * len), 0.0, 1.0);
  return s1 + t * dir;
}

QPointF Snapping::snap_to_rectangular_grid_boundary(QPointF pos, QPoint grid_size, QPointF grid_offset,
                                                    QSize project_size, double snapping_distance) {
  const QPointF g(snapped(pos.x() - grid_offset.x(), grid_size.x()) + grid_offset.x(),
                  snapped(pos.y() - grid_offset.y(), grid_size.y()) + grid_offset.y());
  // The grid crossing wins at once inside a window of a quarter of the distance to either side:
  // distance 32 accepts crossings about 8 pixels away on both axes.
  const double half = snapping_distance / 4;
  if (g.x() >= pos.x() - half && g.x() < pos.x() + half && g.y() >= pos.y() - half && g.y() < pos.y() + half)
    return floor_point(g);
  const auto on_x = get_closest_point_to_segment(pos, snapping_distance, QPointF(0, g.y()),
                                                 QPointF(project_size.width(), g.y()));
  const auto on_y = get_closest_point_to_segment(pos, snapping_distance, QPointF(g.x(), 0),
                                                 QPointF(g.x(), project_size.height()));
  std::optional<QPointF> found;
  if (on_x && on_y) {
    // With grid 16, distance 8 and pos (20,23), the horizontal line is 7 away and the vertical one
    // 4, so (16,23) wins; equal distances go to the crossing itself.
    const double dx = distance(pos, *on_x), dy = distance(pos, *on_y);
    found = dx < dy ? on_x : (dy < dx ? on_y : std::optional<QPointF>(g));
  } else {
    found = on_x ? on_x : on_y;
  }
  return found ? floor_point(*found) : pos;
}

QPointF Snapping::snap_to_rectangular_grid_center(QPointF pos, QPoint grid_size, QPoint grid_offset,
                                                  double snapping_distance) {
  const QPointF centre(snapped(pos.x(), grid_size.x()) + grid_size.x() / 2 + grid_offset.x(),
                       snapped(pos.y(), grid_size.y()) + grid_size.y() / 2 + grid_offset.y());
  // A negative distance turns the range test off.
  if (snapping_distance < 0 || distance(pos, centre) <= snapping_distance) return floor_point(centre);
  return pos;
}

std::optional<QPointF> Snapping::snap_to_guide(std::optional<QPointF> best, QPointF pos, double dist,
                                               QPointF s1, QPointF s2) {
  const auto hit = get_closest_point_to_segment(pos, dist, s1, s2);
  if (!hit) return best;
  // Strictly nearer is required, so on a tie the earlier line stays.
  if (!best || distance(pos, *best) > distance(pos, *hit)) return hit;
  return best;
}

QList<Snapping::Segment> Snapping::perspective_segments(const QVariantList& vanishing_points) {
  QList<Segment> out;
  for (const QVariant& entry : vanishing_points) {
    const QVariantMap point = entry.toMap();
    if (!point.contains(QStringLiteral("pos_x")) || !point.contains(QStringLiteral("pos_y"))) continue;
    bool okx = false, oky = false;
    const QPointF start(point.value(QStringLiteral("pos_x")).toDouble(&okx),
                        point.value(QStringLiteral("pos_y")).toDouble(&oky));
    if (!okx || !oky || !std::isfinite(start.x()) || !std::isfinite(start.y())) continue;
    for (const QVariant& line_entry : point.value(QStringLiteral("lines")).toList()) {
      const QVariantMap line = line_entry.toMap();
      bool oka = false, okl = false;
      const double angle = line.value(QStringLiteral("angle")).toDouble(&oka);
      const double length = line.value(QStringLiteral("length")).toDouble(&okl);
      if (!oka || !okl || !std::isfinite(angle) || !std::isfinite(length)) continue;
      const double radians = angle * M_PI / 180.0;
      out.append({start, start + length * QPointF(std::cos(radians), std::sin(radians))});
    }
  }
  return out;
}

QPointF Snapping::snap_position(QPointF pos, const Settings& s) {
  // The reach stays the same on screen: 32 at zoom 4 covers 8 canvas pixels. A zoom of zero or
  // less counts as 1.
  const double dist = s.snapping_distance / (s.camera_zoom > 0 ? s.camera_zoom : 1.0);
  if (s.to_grid_boundary)
    pos = snap_to_rectangular_grid_boundary(pos, s.grid_size, s.grid_offset, s.project_size, dist);
  if (s.to_grid_center)
    pos = snap_to_rectangular_grid_center(pos, s.grid_size, s.grid_offset.toPoint(), dist);
  std::optional<QPointF> best;
  if (s.to_guides) {
    for (const Segment& g : s.guides) best = snap_to_guide(best, pos, dist, g.s1, g.s2);
  }
  if (s.to_perspective_guides) {
    for (const Segment& g : perspective_segments(s.vanishing_points))
      best = snap_to_guide(best, pos, dist, g.s1, g.s2);
  }
  if (best) pos = floor_point(*best);
  return pos;
}
