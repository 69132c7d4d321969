#pragma once

#include <QList>
#include <QPoint>
#include <QPointF>
#include <QSize>
#include <QVariantList>
#include <optional>

// Snapping of a pointer position to the rectangular grid, to guides and to perspective lines.
// "No snap" is an empty optional where the answer would be an infinite point.
class Snapping {
 public:
  struct Segment {
    QPointF s1, s2;
  };
  // What snap_position reads: the switches and the first grid of the hub, the zoom of the main
  // camera, the project's guides (symmetry axes left out) and vanishing points.
  struct Settings {
    double snapping_distance = 32.0;
    double camera_zoom = 1.0;
    bool to_grid_boundary = false;
    bool to_grid_center = false;
    bool to_guides = false;
    bool to_perspective_guides = false;
    QPoint grid_size{2, 2};
    QPointF grid_offset;
    QSize project_size{64, 64};
    QList<Segment> guides;
    QVariantList vanishing_points;
  };

  // The point of s1-s2 closest to pos when the segment passes within `distance` of pos across
  // its own direction; none otherwise.
  static std::optional<QPointF> get_closest_point_to_segment(QPointF pos, double distance, QPointF s1,
                                                             QPointF s2);
  static QPointF snap_to_rectangular_grid_boundary(QPointF pos, QPoint grid_size, QPointF grid_offset,
                                                   QSize project_size, double snapping_distance = 9999.0);
  static QPointF snap_to_rectangular_grid_center(QPointF pos, QPoint grid_size, QPoint grid_offset,
                                                 double snapping_distance = 9999.0);
  // The nearer of the current best and the hit on s1-s2 (the best stays on a miss).
  static std::optional<QPointF> snap_to_guide(std::optional<QPointF> best, QPointF pos, double distance,
                                              QPointF s1, QPointF s2);
  static QPointF snap_position(QPointF pos, const Settings& settings);
  // Each line of each vanishing point that has "pos_x", "pos_y" and lines with "angle" (degrees)
  // and "length"; malformed entries are skipped.
  static QList<Segment> perspective_segments(const QVariantList& vanishing_points);
};
