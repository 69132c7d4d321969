#pragma once

#include <QList>
#include <QPoint>
#include <functional>
#include <memory>

class BaseCel;
class BaseLayer;
class PixelEdit;
class Project;

// The move tool's shift of whole cel images without a selection: which cels a move takes, and
// the shift itself as one "Draw" step.
class CelShift {
 public:
  // Drawable (visible and unlocked through its group tree), or a group that is visible and
  // unlocked through its group tree.
  static bool can_layer_get_moved(const BaseLayer& layer);
  // For each selected cel whose layer can be moved: a pixel cel once; a group cel contributes
  // the pixel cels, in the same frame, of every movable descendant layer, each once.
  static QList<std::shared_ptr<BaseCel>> affected_cels(const Project& project);
  // What the step records: the affected cels, or while the animation plays the cels of every
  // frame of the layers the move shifts (the current layer, or a group's movable descendants).
  static QList<std::shared_ptr<BaseCel>> undo_cels(const Project& project, bool animation_playing);
  // Shifts every affected cel's image and index image by `difference` (each distinct image
  // once) and records "Draw". `with_edit` runs once the "before" snapshot is taken, before the
  // shift, to add its own steps (the tile grids' offsets). False when nothing was recorded.
  static bool apply(Project& project, QPoint difference, bool animation_playing,
                    const std::function<void(PixelEdit&)>& with_edit = nullptr);
  // The drag position after snapping: with `axis` the move keeps to the nearer of the two axes
  // through the start; with a grid size it goes to the nearest multiple of it, plus (without a
  // selection) the start's remainder so content moves in whole grid steps from where it began.
  static QPoint snap_position(QPointF pos, QPoint start, bool axis, QPoint grid_size, bool has_selection);
};
