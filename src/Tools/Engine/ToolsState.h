#pragma once

#include <QList>
#include <QPoint>
#include <QString>

class ImageExtended;
class Project;

// The switches of the tool manager that drawing reads: mirroring, pixel-perfect, alpha lock and
// the pen dynamics. Widget-free so that the stroke engine and its tests need no panel; the tool
// manager holds one (and reports achievements by overriding set_achievement).
class ToolsState {
 public:
  enum Dynamics { NONE = 0, PRESSURE = 1, VELOCITY = 2 };

  virtual ~ToolsState() = default;

  bool horizontal_mirror = false;
  bool vertical_mirror = false;
  bool diagonal_xy_mirror = false;
  bool diagonal_x_minus_y_mirror = false;
  bool pixel_perfect = false;
  bool alpha_locked = false;

  Dynamics dynamics_alpha = NONE;
  Dynamics dynamics_size = NONE;
  double pen_pressure = 1.0;
  double mouse_velocity = 1.0;
  double alpha_min = 0.1;
  double alpha_max = 1.0;
  int brush_size_max_increment = 4;

  bool any_mirror() const {
    return horizontal_mirror || vertical_mirror || diagonal_xy_mirror || diagonal_x_minus_y_mirror;
  }
  // The pixel is transparent and the alpha lock is on: drawing leaves it alone.
  bool check_alpha_lock(const ImageExtended& image, QPoint position) const;
  // `strength` scaled by the alpha dynamics (unchanged with NONE).
  double get_alpha_dynamic(double strength = 1.0) const;
  // The size in effect for a stamp of the configured `brush_size` under the size dynamics.
  int get_size_dynamic(int brush_size) const;

  static QPoint calculate_mirror_horizontal(QPoint pos, const Project& project, int offset = 0);
  static QPoint calculate_mirror_vertical(QPoint pos, const Project& project, int offset = 0);
  static QPoint calculate_mirror_diagonal(QPoint pos, const Project& project, bool flipped = false);
  // The mirror copies of one pixel (the pixel itself excluded), at most seven, in a fixed order:
  // the drawer keeps one pixel-perfect history per position in this list.
  QList<QPoint> get_mirrored_positions(QPoint pos, const Project& project, int offset = 0) const;

  // Sink of the game-store achievements that drawing reports; nothing by default.
  virtual void set_achievement(const QString& achievement_name) const { Q_UNUSED(achievement_name); }
};
