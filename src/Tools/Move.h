#pragma once

#include <QList>
#include <QPoint>
#include <memory>
#include <optional>

#include "Tools/BaseTool.h"

class BaseCel;
class SelectionInterface;

// Drags content: without a selection it shifts whole cel images by the drag (previewed while
// dragging, one "Draw" step on release); with one it drives the selection's live transform.
// While tiles are placed the selected tilemap cels' grids move along, in the same step.
class Move : public BaseTool {
  Q_OBJECT
 public:
  explicit Move(QWidget* parent = nullptr);

  std::optional<QPoint> _start_pos;
  QPoint _last_position;
  bool _snap_to_grid = false;
  // The timeline's playback runs (set by whoever knows; the snapshot then covers every frame).
  static inline bool animation_playing = false;

  void draw_start(QPoint pos, const ToolInput& input = {}) override;
  void draw_move(QPoint pos, const ToolInput& input = {}) override;
  void draw_end(QPoint pos, const ToolInput& input = {}) override;
  void cancel_tool() override;
  void input(QEvent* event) override;

 private:
  bool _can_move() const;
  // The live transform a drag drives: the hub's selection while the project has one.
  SelectionInterface* _transform_target() const;
  QPoint _snap(QPointF pos) const;
  void _reset();
  void _measure(int mode);
  // Placing tiles: the selected tilemap cels whose grids the drag moves, with the offsets they
  // had when it began.
  struct TileOffset {
    std::shared_ptr<BaseCel> cel;
    QPoint previous;
  };
  QList<TileOffset> _tile_offsets;
  void _take_tile_offsets();
  void _shift_tile_offsets(QPoint delta);
  void _restore_tile_offsets();
};
