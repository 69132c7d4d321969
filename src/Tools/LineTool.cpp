/*
 * Turns a press, drag and release into line spans by way of four stored points: the anchor, both
 * line ends and the last pointer position. draw_start sets all four, draw_move recomputes them,
 * and the preview and the final stroke build their spans through the same _line_spans. _drawing
 * gates the work between press and reset. Thickness changes go through set_config, which also
 * rebuilds the cursor outline.
 */
#include "Tools/LineTool.h"

#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

#include "Classes/Project.h"
#include "Platform/ShortcutManager.h"
#include "Services/Global.h"
#include "Tools/Engine/ToolGeometry.h"
#include "Tools/ShapeToolSupport.h"
#include "UI/Nodes/ValueSlider.h"

namespace {

using shape_tool::held;

}  // namespace

LineTool::LineTool(QWidget* parent) : BaseTool(parent) {
  _thickness_slider = shape_tool::make_thickness_slider(this, _thickness);
  column()->addWidget(_thickness_slider);
  column()->addStretch();
  connect(_thickness_slider, &ValueSlider::value_changed, this,
          [this](double v) { set_thickness(int(std::lround(v))); });
  // The thickness is already 1, but this call also builds the indicator bitmap and its outline,
  // which would otherwise start empty.
  set_config({{QStringLiteral("thickness"), 1}});
}

ShapeRaster::LineConstraint LineTool::_line_angle_constraint(QPoint start, QPoint end) const {
  return ShapeRaster::line_angle_constraint(start, end, held("shape_perfect"));
}

QList<ShapeRaster::Span> LineTool::_line_spans() const {
  return ShapeRaster::to_spans(StrokeEngine::bresenham_line_thickness(_start, _dest, _thickness));
}

QVariantMap LineTool::get_config() const { return {{QStringLiteral("thickness"), _thickness}}; }

void LineTool::set_config(const QVariantMap& config) {
  const QVariant t = config.value(QStringLiteral("thickness"));
  // Another type or a value outside 1 to 16384 leaves the old thickness and outline in place. The
  // range is tested on the 64-bit value, before the cast to int could cut it.
  if ((t.typeId() == QMetaType::Int || t.typeId() == QMetaType::LongLong) && t.toLongLong() >= 1 &&
      t.toLongLong() <= 16384) {
    _thickness = int(t.toLongLong());
    QList<QPoint> block;
    for (int y = 0; y < _thickness; ++y)
      for (int x = 0; x < _thickness; ++x) block.append(QPoint(x, y));
    _indicator_bitmap = ToolGeometry::fill_bitmap_with_points(block, QSize(_thickness, _thickness));
    _indicator_lines = ToolGeometry::create_polylines(_indicator_bitmap);
  }
}

void LineTool::update_config() { _thickness_slider->set_value_no_signal_update_display(_thickness); }

void LineTool::set_thickness(int thickness) {
  thickness = std::max(thickness, 1);
  if (thickness == _thickness) return;
  set_config({{QStringLiteral("thickness"), thickness}});
  update_config();
  save_config();
}

QPoint LineTool::_to_view(QPoint pos) const { return shape_tool::to_view(pos); }

void LineTool::draw_start(QPoint pos, const ToolInput& input) {
  // A quick pick under draw_color_picker, as for the other shapes; shape_displace only moves.
  if (shape_tool::press_picks(*this, pos, _picking, input)) return;
  pos = _to_view(pos);
  _original_pos = _start = _offset = _dest = pos;
  _drawing = true;
  _update_preview();
}

void LineTool::draw_move(QPoint pos, const ToolInput& input) {
  if (shape_tool::move_picks(*this, pos, _picking, input)) return;
  if (!_drawing) return;
  pos = _to_view(pos);
  // The anchor moves before the constraint is worked out, so the angle is measured from its new
  // place: a pointer going from (20,20) to (23,21) shifts it by (3,1).
  if (_displace_origin) _original_pos += pos - _offset;
  const ShapeRaster::LineConstraint c = _line_angle_constraint(_original_pos, pos);
  _dest = c.position;
  cursor_text = c.text;
  // With the anchor at (10,10) and the end at (14,12) the mirrored start is (6,8), which makes the
  // anchor the midpoint.
  _start = held("shape_center") ? _original_pos - (_dest - _original_pos) : _original_pos;
  _offset = pos;
  _update_preview();
}

void LineTool::draw_end(QPoint pos, const ToolInput& input) {
  pos = snap_position(pos).toPoint();
  if (_drawing) {
    shape_tool::points_to_view({&_original_pos, &_start, &_offset, &_dest}, _thickness);
    shape_tool::prepare_engine(_engine, *this);
    // The spans come from the ends the last draw_move left, not from the release position, and
    // must be built before _reset zeroes them.
    _engine.draw_spans(_line_spans(), QStringLiteral("Draw Shape"));
    _reset();
  }
  _picking = false;
  BaseTool::draw_end(pos, input);
}

void LineTool::cancel_tool() {
  BaseTool::cancel_tool();
  _picking = false;
  _reset();
}

void LineTool::_reset() {
  _original_pos = _start = _dest = QPoint(0, 0);
  _drawing = false;
  _displace_origin = false;
  _preview = QImage();
  shape_tool::clear_preview();
  cursor_text.clear();
}

void LineTool::_update_preview() {
  Project* project = Tools::instance().project();
  if (!project || !_drawing) return;
  shape_tool::show_spans(_line_spans(), *project, _preview, _preview_position);
}

void LineTool::draw_indicator(QPainter& painter, double line_width, bool left) {
  // The bitmap starts at (0,0), so half the thickness centres it: 5 gives 2, covering cursor -2 to
  // +2; 4 also gives 2, covering -2 to +1.
  shape_tool::paint_outline(painter, _indicator_lines, _cursor - QPoint(_thickness / 2, _thickness / 2), left,
                            line_width);
}

void LineTool::input(QEvent* event) {
  shape_tool::follow_input(*this, event, _drawing, _displace_origin, _thickness_slider);
}
