#pragma once

#include <QImage>
#include <QPoint>

#include "Tools/BaseTool.h"
#include "Tools/Engine/ShapeRaster.h"
#include "Tools/Engine/ShapeStroke.h"

class ValueSlider;

// One straight line of a chosen thickness: press at one end, drag, release. The angle snaps
// under shape_perfect, shape_center mirrors it through the press point and shape_displace moves
// the anchor; the release writes it as one "Draw Shape" step.
class LineTool : public BaseTool {
  Q_OBJECT
 public:
  explicit LineTool(QWidget* parent = nullptr);

  QPoint _original_pos{0, 0};
  QPoint _start{0, 0};
  QPoint _offset{0, 0};
  QPoint _dest{0, 0};
  bool _drawing = false;
  bool _displace_origin = false;
  int _thickness = 1;
  bool _picking = false;
  ShapeStroke _engine;
  QImage _preview;
  QPoint _preview_position;
  QImage _indicator_bitmap;
  QList<QList<QPoint>> _indicator_lines;

  ShapeRaster::LineConstraint _line_angle_constraint(QPoint start, QPoint end) const;
  QList<ShapeRaster::Span> _line_spans() const;

  QVariantMap get_config() const override;
  void set_config(const QVariantMap& config) override;
  void update_config() override;
  void draw_start(QPoint pos, const ToolInput& input = {}) override;
  void draw_move(QPoint pos, const ToolInput& input = {}) override;
  void draw_end(QPoint pos, const ToolInput& input = {}) override;
  void cancel_tool() override;
  void draw_indicator(QPainter& painter, double line_width, bool left) override;
  void input(QEvent* event) override;
  void set_thickness(int thickness);

 private:
  void _reset();
  void _update_preview();
  QPoint _to_view(QPoint pos) const;
  ValueSlider* _thickness_slider = nullptr;
};
