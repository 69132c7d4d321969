#pragma once

#include <QList>
#include <QPoint>
#include <QString>

#include "Tools/Engine/Mirroring.h"
#include "Tools/Engine/PenDynamics.h"

class ImageExtended;
class Project;

// The switches of the tool manager that drawing reads: mirroring, pen dynamics, pixel-perfect
// and alpha lock. Widget-free so that the stroke engine and its tests need no panel; the tool
// manager is one (and reports achievements by overriding set_achievement).
class ToolsState : public Mirroring, public PenDynamics {
 public:
  virtual ~ToolsState() = default;

  bool pixel_perfect = false;
  bool alpha_locked = false;

  bool any_mirror() const {
    return horizontal_mirror || vertical_mirror || diagonal_xy_mirror || diagonal_x_minus_y_mirror;
  }
  // The pixel is transparent and the alpha lock is on: drawing leaves it alone.
  bool check_alpha_lock(const ImageExtended& image, QPoint position) const;

  // Sink of the game-store achievements that drawing reports; nothing by default.
  virtual void set_achievement(const QString& achievement_name) const { Q_UNUSED(achievement_name); }
};
