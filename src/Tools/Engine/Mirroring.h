#pragma once

#include <QList>
#include <QPoint>
#include <QVector2D>
#include <functional>

class Project;

// Where the mirrored copies of a pixel lie under the four symmetry modes. The flags are the
// tool manager's; the axes are the project's symmetry points.
class Mirroring {
 public:
  static inline const QVector2D XY_LINE{-0.70710677f, 0.70710677f};
  static inline const QVector2D X_MINUS_Y_LINE{0.70710677f, 0.70710677f};

  bool horizontal_mirror = false;
  bool vertical_mirror = false;
  bool diagonal_xy_mirror = false;
  bool diagonal_x_minus_y_mirror = false;

  // Coordinates truncated toward zero, as the copies of a stroke have always been.
  static QPoint calculate_mirror_horizontal(QPoint pos, const Project& project, int offset = 0);
  static QPoint calculate_mirror_vertical(QPoint pos, const Project& project, int offset = 0);
  // Reflection of the pixel centre across the diagonal axis, rounded halves away from zero.
  static QPoint calculate_mirror_diagonal(QPoint pos, const Project& project, bool flipped = false);

  // The copies of one pixel without the pixel itself, in the fixed order drawers rely on (one
  // pixel-perfect history per position of this list). At most seven.
  QList<QPoint> get_mirrored_positions(QPoint pos, const Project& project, int offset = 0) const;

  // Horizontal and vertical copies of a whole point list (no diagonals, no offset): both, then
  // horizontal, then vertical. Each copy is handed to `operation` before it is appended.
  QList<QList<QPoint>> mirror_array(const QList<QPoint>& points, const Project& project,
                                    const std::function<void(QList<QPoint>&)>& operation = {}) const;
};
