/*
 * Reflects pixels and point lists across a project's symmetry axes. The three static methods each
 * do one reflection, and the two list methods chain them according to the flags, so a copy across
 * two axes is a reflection of a reflection. Nothing is clipped to the canvas and equal copies are
 * not merged, so a pixel lying on an axis can come back as its own copy.
 */
#include "Tools/Engine/Mirroring.h"

#include <cmath>

#include "Classes/Project.h"

// The symmetry point is the sum of a pixel's x and its copy's x, not the place of the axis: at 15
// without offset, x 3 goes to 12 and 12 back to 3.
QPoint Mirroring::calculate_mirror_horizontal(QPoint pos, const Project& project, int offset) {
  return QPoint(int(project.x_symmetry_point - pos.x() + offset), pos.y());
}

QPoint Mirroring::calculate_mirror_vertical(QPoint pos, const Project& project, int offset) {
  return QPoint(pos.x(), int(project.y_symmetry_point - pos.y() + offset));
}

QPoint Mirroring::calculate_mirror_diagonal(QPoint pos, const Project& project, bool flipped) {
  const QPointF c = flipped ? project.x_minus_y_symmetry_point : project.xy_symmetry_point;
  // The half moves to the pixel's centre and comes off again below. With the axis through (8, 8),
  // pixel (2, 5) goes to (10, 13), or flipped to (5, 2).
  const double vx = pos.x() + 0.5 - c.x();
  const double vy = pos.y() + 0.5 - c.y();
  // The reflection 2 (v . d) d - v worked out exactly for the two unit diagonals: rounding the
  // float directions would move results that lie on a half to the wrong side.
  const double rx = (flipped ? vy : -vy) + c.x() - 0.5;
  const double ry = (flipped ? vx : -vx) + c.y() - 0.5;
  return QPoint(int(std::round(rx)), int(std::round(ry)));
}

QList<QPoint> Mirroring::get_mirrored_positions(QPoint pos, const Project& project, int offset) const {
  QList<QPoint> out;
  if (horizontal_mirror) {
    const QPoint h = calculate_mirror_horizontal(pos, project, offset);
    out.append(h);
    if (vertical_mirror) {
      // The diagonal copies of h are left out here: with axes meeting in one centre they equal
      // those of the vertical copy, which are added below.
      out.append(calculate_mirror_vertical(h, project, offset));
    } else {
      if (diagonal_xy_mirror) out.append(calculate_mirror_diagonal(h, project));
      if (diagonal_x_minus_y_mirror) out.append(calculate_mirror_diagonal(h, project, true));
    }
  }
  if (vertical_mirror) {
    const QPoint v = calculate_mirror_vertical(pos, project, offset);
    out.append(v);
    if (diagonal_xy_mirror) out.append(calculate_mirror_diagonal(v, project));
    if (diagonal_x_minus_y_mirror) out.append(calculate_mirror_diagonal(v, project, true));
  }
  if (diagonal_xy_mirror) {
    const QPoint d = calculate_mirror_diagonal(pos, project);
    out.append(d);
    if (!horizontal_mirror && !vertical_mirror && diagonal_x_minus_y_mirror)
      out.append(calculate_mirror_diagonal(d, project, true));
  }
  if (diagonal_x_minus_y_mirror) out.append(calculate_mirror_diagonal(pos, project, true));
  return out;
}

QList<QList<QPoint>> Mirroring::mirror_array(const QList<QPoint>& points, const Project& project,
                                             const std::function<void(QList<QPoint>&)>& operation) const {
  QList<QList<QPoint>> out;
  const auto add = [&](auto map) {
    QList<QPoint> copy;
    copy.reserve(points.size());
    for (const QPoint& p : points) copy.append(map(p));
    // The operation works on the copy in place, so what it changes, adds or removes shows in the
    // result.
    if (operation) operation(copy);
    out.append(copy);
  };
  if (horizontal_mirror && vertical_mirror) {
    add([&](QPoint p) {
      return calculate_mirror_vertical(calculate_mirror_horizontal(p, project), project);
    });
  }
  if (horizontal_mirror) add([&](QPoint p) { return calculate_mirror_horizontal(p, project); });
  if (vertical_mirror) add([&](QPoint p) { return calculate_mirror_vertical(p, project); });
  return out;
}
