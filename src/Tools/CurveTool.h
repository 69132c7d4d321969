#pragma once

#include <QImage>
#include <QList>
#include <QPointF>
#include <QRect>
#include <QTimer>
#include <limits>

#include "Tools/BaseTool.h"
#include "Tools/Engine/ShapeRaster.h"
#include "Tools/Engine/ShapeStroke.h"

class QCheckBox;
class QComboBox;
class ValueSlider;

// A cubic Bezier path of a chosen thickness, optionally filled. Chained mode adds a point per
// click (a drag right after pulls its handles); single mode takes start, end and two handles.
// A release on the first point, a double click or the fourth single-mode click draws it as
// one "Draw Shape" step.
class CurveTool : public BaseTool {
  Q_OBJECT
 public:
  enum SingleState { START = 0, END = 1, MIDDLE_A = 2, MIDDLE_B = 3, READY = 4 };
  enum Bezier { CHAINED = 0, SINGLE = 1 };

  explicit CurveTool(QWidget* parent = nullptr);

  QList<ShapeRaster::CurvePoint> _curve;
  bool _drawing = false;
  bool _fill_inside = false;
  QRect _fill_inside_rect;
  bool _editing_bezier = false;
  bool _editing_out_control_point = false;
  int _thickness = 1;
  QPointF _last_mouse_position{std::numeric_limits<double>::infinity(),
                               std::numeric_limits<double>::infinity()};
  int _bezier_mode = CHAINED;
  int _current_state = START;
  bool _picking = false;
  QTimer _double_click_timer;
  ShapeStroke _engine;
  QImage _preview;
  QPoint _preview_position;

  // The sampled centre line of the curve in progress and its thick pixels.
  QList<QPointF> _samples() const;
  QList<QPoint> _bezier() const;
  void _draw_shape();
  void _clear();

  QVariantMap get_config() const override;
  void set_config(const QVariantMap& config) override;
  void update_config() override;
  void draw_start(QPoint pos, const ToolInput& input = {}) override;
  void draw_move(QPoint pos, const ToolInput& input = {}) override;
  void draw_end(QPoint pos, const ToolInput& input = {}) override;
  void cancel_tool() override;
  void cursor_move(QPoint pos, const ToolInput& input = {}) override;
  void draw_preview(QPainter& painter, double line_width) override;
  void input(QEvent* event) override;

 private:
  void _update_preview();
  bool _has_pointer() const { return std::isfinite(_last_mouse_position.x()); }
  QPointF _view(QPointF p) const;
  ValueSlider* _thickness_slider = nullptr;
  QCheckBox* _fill_check = nullptr;
  QComboBox* _mode_box = nullptr;
};
