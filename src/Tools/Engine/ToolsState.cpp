#include "Tools/Engine/ToolsState.h"

#include <QVector2D>
#include <cmath>

#include "Classes/ImageExtended.h"
#include "Classes/Project.h"

namespace {
const QVector2D XY_LINE{-0.70710677f, 0.70710677f};
const QVector2D X_MINUS_Y_LINE{0.70710677f, 0.70710677f};
}  // namespace

bool ToolsState::check_alpha_lock(const ImageExtended& image, QPoint position) const {
  if (!alpha_locked) return false;
  if (!image.image.rect().contains(position)) return false;
  return image.image.constScanLine(position.y())[position.x() * 4 + 3] == 0;
}

double ToolsState::get_alpha_dynamic(double strength) const {
  switch (dynamics_alpha) {
    case PRESSURE:
      return strength * (alpha_min + (alpha_max - alpha_min) * pen_pressure);
    case VELOCITY:
      return strength * (alpha_min + (alpha_max - alpha_min) * mouse_velocity);
    default:
      return strength;
  }
}

int ToolsState::get_size_dynamic(int brush_size) const {
  const int largest = std::max(1, brush_size + brush_size_max_increment);
  double weight;
  switch (dynamics_size) {
    case PRESSURE:
      weight = pen_pressure;
      break;
    case VELOCITY:
      weight = mouse_velocity;
      break;
    default:
      return brush_size;
  }
  return int(std::lround(brush_size + (largest - brush_size) * weight));
}

QPoint ToolsState::calculate_mirror_horizontal(QPoint pos, const Project& project, int offset) {
  return QPoint(int(project.x_symmetry_point - pos.x() + offset), pos.y());
}

QPoint ToolsState::calculate_mirror_vertical(QPoint pos, const Project& project, int offset) {
  return QPoint(pos.x(), int(project.y_symmetry_point - pos.y() + offset));
}

QPoint ToolsState::calculate_mirror_diagonal(QPoint pos, const Project& project, bool flipped) {
  const QPointF c = flipped ? project.x_minus_y_symmetry_point : project.xy_symmetry_point;
  const QVector2D d = flipped ? X_MINUS_Y_LINE : XY_LINE;
  const double vx = pos.x() + 0.5 - c.x();
  const double vy = pos.y() + 0.5 - c.y();
  const double dot = vx * d.x() + vy * d.y();
  const double rx = 2 * dot * d.x() - vx;
  const double ry = 2 * dot * d.y() - vy;
  return QPoint(int(std::round(rx + c.x() - 0.5)), int(std::round(ry + c.y() - 0.5)));
}

QList<QPoint> ToolsState::get_mirrored_positions(QPoint pos, const Project& project, int offset) const {
  QList<QPoint> out;
  if (horizontal_mirror) {
    const QPoint h = calculate_mirror_horizontal(pos, project, offset);
    out.append(h);
    if (vertical_mirror) {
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
