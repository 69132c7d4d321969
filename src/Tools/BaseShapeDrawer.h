#pragma once

#include <QImage>
#include <QList>
#include <QPoint>
#include <QRect>

#include "Tools/BaseTool.h"
#include "Tools/Engine/ShapeRaster.h"
#include "Tools/Engine/ShapeStroke.h"

class QCheckBox;
class ValueSlider;

// The base of the drag-a-box shape tools: press at one corner, drag to the other, release. While
// dragging the shape shows as the canvas preview; the release writes it with the slot colour into
// every selected cel as one "Draw Shape" step.
class BaseShapeDrawer : public BaseTool {
  Q_OBJECT
 public:
  explicit BaseShapeDrawer(QWidget* parent = nullptr);

  QPoint _start{0, 0};
  QPoint _offset{0, 0};
  QPoint _dest{0, 0};
  bool _fill_inside = false;
  bool _drawing = false;
  bool _displace_origin = false;
  int _thickness = 1;
  bool _picking = false;
  ShapeStroke _engine;
  // The preview as last built: only the shape's bounding rectangle and its mirror copies.
  QImage _preview;
  QPoint _preview_position;
  QImage _indicator_bitmap;
  QList<QList<QPoint>> _indicator_lines;

  // The outline and the filled shape of a box of `size`, relative to (0, 0).
  virtual QList<QPoint> _get_shape_points(QSize size) const {
    Q_UNUSED(size);
    return {};
  }
  virtual QList<ShapeRaster::Span> _get_shape_spans_filled(QSize size) const {
    Q_UNUSED(size);
    return {};
  }
  QList<ShapeRaster::Span> _get_points(QSize size) const;
  QRect _get_result_rect(QPoint origin, QPoint dest) const;

  QVariantMap get_config() const override;
  void set_config(const QVariantMap& config) override;
  void update_config() override;
  void draw_start(QPoint pos, const ToolInput& input = {}) override;
  void draw_move(QPoint pos, const ToolInput& input = {}) override;
  void draw_end(QPoint pos, const ToolInput& input = {}) override;
  void cancel_tool() override;
  void draw_preview(QPainter& painter, double line_width) override;
  void draw_indicator(QPainter& painter, double line_width, bool left) override;
  void input(QEvent* event) override;

  void set_thickness(int thickness);
  void set_fill_inside(bool fill);
  void update_indicator();
  void _draw_shape(QPoint origin, QPoint dest);
  void _set_cursor_text(const QRect& rect);

 protected:
  // The shape of the box between two points, placed on the canvas.
  QList<ShapeRaster::Span> _placed_shape(QPoint origin, QPoint dest) const;
  void _update_preview();
  void _reset();
  static bool _held(const char* action);
  QPoint _to_view(QPoint pos) const;
  void _prepare_engine();

  ValueSlider* _thickness_slider = nullptr;
  QCheckBox* _fill_check = nullptr;
};

class RectangleTool : public BaseShapeDrawer {
  Q_OBJECT
 public:
  explicit RectangleTool(QWidget* parent = nullptr);
  QList<QPoint> _get_shape_points(QSize size) const override;
  QList<ShapeRaster::Span> _get_shape_spans_filled(QSize size) const override;
};

class EllipseTool : public BaseShapeDrawer {
  Q_OBJECT
 public:
  explicit EllipseTool(QWidget* parent = nullptr);
  QList<QPoint> _get_shape_points(QSize size) const override;
  QList<ShapeRaster::Span> _get_shape_spans_filled(QSize size) const override;
};
