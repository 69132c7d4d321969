#pragma once

#include <QtGlobal>
#include <functional>

#include "Tools/SelectionTools/Lasso.h"

// "Polygonal Selection": one click per vertex; releasing on the first vertex or a double click
// closes the polygon, which is then combined like a lasso stroke.
class PolygonSelect : public Lasso {
  Q_OBJECT
 public:
  explicit PolygonSelect(QWidget* parent = nullptr);

  QPoint _polygon_last_position;
  bool _ready_to_apply = false;
  // Clicks within this time after a double click are its own echo, and are ignored.
  static constexpr qint64 DOUBLE_CLICK_GUARD_MS = 250;
  // The guard's clock in milliseconds, a steady one; tests stand in for it.
  std::function<qint64()> clock;
  bool double_click_guarded() const;

  void input(QEvent* event) override;
  void cursor_move(QPoint pos, const ToolInput& input = {}) override;
  void draw_start(QPoint pos, const ToolInput& input = {}) override;
  void draw_move(QPoint pos, const ToolInput& input = {}) override;
  void draw_end(QPoint pos, const ToolInput& input = {}) override;
  void cancel_tool() override;
  void apply_selection(QPoint pos) override;
  void draw_preview(QPainter& painter, double line_width) override;
  void _clear();
  static void draw_empty_circle(QPainter& painter, QPointF circle_center, QPointF circle_radius,
                                const QColor& color, double line_width);

 private:
  void _show_polygon_preview();
  qint64 _guard_end = -1;
};
