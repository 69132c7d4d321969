#pragma once

#include <QTimer>

#include "Tools/SelectionTools/Lasso.h"

// "Polygonal Selection": one click per vertex; releasing on the first vertex or a double click
// closes the polygon, which is then combined like a lasso stroke.
class PolygonSelect : public Lasso {
  Q_OBJECT
 public:
  explicit PolygonSelect(QWidget* parent = nullptr);

  QPoint _polygon_last_position;
  bool _ready_to_apply = false;
  // Clicks right after a double click are its own echo.
  QTimer double_click_timer;

  void input(QEvent* event) override;
  void cursor_move(QPoint pos) override;
  void draw_start(QPoint pos) override;
  void draw_move(QPoint pos) override;
  void draw_end(QPoint pos) override;
  void cancel_tool() override;
  void apply_selection(QPoint pos) override;
  void draw_preview(QPainter& painter, double line_width) override;
  void _clear();
  static void draw_empty_circle(QPainter& painter, QPointF circle_center, QPointF circle_radius,
                                const QColor& color, double line_width);

 private:
  void _show_polygon_preview();
};
