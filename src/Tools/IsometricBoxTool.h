#pragma once

#include <QImage>
#include <QList>
#include <QMap>
#include <QPoint>
#include <QPointer>

#include "Tools/BaseTool.h"
#include "Tools/Engine/IsoBoxRaster.h"
#include "Tools/Engine/ShapeStroke.h"

class QCheckBox;
class QComboBox;
class Measurements;
class ValueSlider;

// A box in isometric view from five clicks: the origin, the end of the left base side, the end
// of a front gap, the end of the right base side and the height. It draws the outline in the
// slot colour or, with fill on, a shaded box with top, left and right faces; one "Draw Shape"
// step either way. The points are kept in canvas coordinates; the preview shows them in view
// coordinates.
class IsometricBoxTool : public BaseTool {
  Q_OBJECT
 public:
  enum BoxState { SIDE_A = 0, SIDE_GAP = 1, SIDE_B = 2, H = 3, READY = 4 };

  explicit IsometricBoxTool(QWidget* parent = nullptr);

  bool _fill_inside = false;
  int _thickness = 1;
  bool _drawing = false;
  int _blend_edge_mode = IsoBoxRaster::TOOL_COLOR;
  bool _color_from_other_tool = false;
  int _current_state = SIDE_A;
  QPoint _last_pixel{0, 0};
  QList<QPoint> _control_pts;
  QPoint _origin{0, 0};
  double _left_shade_value = 0.5;
  double _right_shade_value = 0.5;
  // Item 0 lightens, any other darkens.
  int _left_shade_option = 1;
  int _right_shade_option = 0;
  bool _picking = false;
  ShapeStroke _engine;
  QImage _preview;
  QPoint _preview_position;
  // The read-out for the measurement layer ("Corner: 5 px"), empty when there is none.
  QString measurement_text;

  QPoint angle_constraint(QPoint point) const;
  QPoint box_constraint(QPoint old_point, QPoint point, int state) const;
  // The edge lists for the origin and the basis points given (the first is the origin).
  QMap<QString, QList<QPoint>> _iso_box_outline(const QList<QPoint>& points) const;
  // The shaded box; null for a box without area or a too large one.
  QImage generate_isometric_box(QPoint a, QPoint gap, QPoint b, int box_height, const Color& c_t,
                                const Color& c_l, const Color& c_r, int blend_mode) const;
  Color get_blend_color(const Color& face_color, const Color& interface_color, int blend_mode) const;
  // Abandons the box in progress.
  void _clear();
  // The face colours of a slot colour: lightened moves each channel toward 1, darkened scales it.
  static Color shade(const Color& c, double amount, bool lighten);

  QVariantMap get_config() const override;
  void set_config(const QVariantMap& config) override;
  void update_config() override;
  void cursor_move(QPoint pos, const ToolInput& input = {}) override;
  void draw_start(QPoint pos, const ToolInput& input = {}) override;
  void draw_move(QPoint pos, const ToolInput& input = {}) override;
  void draw_end(QPoint pos, const ToolInput& input = {}) override;
  void cancel_tool() override;
  void draw_indicator(QPainter& painter, double line_width, bool left) override;
  void draw_preview(QPainter& painter, double line_width) override;
  void input(QEvent* event) override;
  void setup() override;
  void leave_panel() override;
  void set_thickness(int thickness);
  // The read-out beside the segment being measured, drawn on the measurement layer's paint.
  void _draw_measurement(QPainter* painter, double apparent_width);

 private:
  void _follow_pointer(QPoint view_pos);
  void _draw_shape();
  void _update_preview();
  // The placed points and, before READY, the live point.
  QList<QPoint> _outline_points() const;
  // The read-out hangs on the measurement layer only while the tool sits in its slot.
  void _attach_measurement(bool attach);
  QPointer<Measurements> _measurements;
  QMetaObject::Connection _measurement_hook;
  ValueSlider* _thickness_slider = nullptr;
  QCheckBox* _fill_box = nullptr;
  QWidget* _fill_options = nullptr;
  QComboBox* _edge_box = nullptr;
  QCheckBox* _color_from_tool_box = nullptr;
  QComboBox* _left_shade_box = nullptr;
  QComboBox* _right_shade_box = nullptr;
  ValueSlider* _left_shade_slider = nullptr;
  ValueSlider* _right_shade_slider = nullptr;
  QImage _indicator_bitmap;
  QList<QList<QPoint>> _indicator_lines;
};
