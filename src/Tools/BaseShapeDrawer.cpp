/*
 * Turns a press, drag and release into a rectangle or ellipse drawn as pixel spans. The press
 * fixes _start, each move updates _dest and rebuilds the preview, and the release places the same
 * kind of spans through the engine, then resets the drag state. Preview and final drawing both go
 * through _placed_shape, so they share one geometry. Subclasses supply only the outline and filled
 * pixels for a box size. A press taken by the colour pick never sets _drawing, so the release then
 * draws nothing.
 */
#include "Tools/BaseShapeDrawer.h"

#include <QCheckBox>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

#include "Classes/Project.h"
#include "Platform/ShortcutManager.h"
#include "Services/Global.h"
#include "Tools/Engine/ToolGeometry.h"
#include "Tools/ShapeToolSupport.h"
#include "UI/Nodes/ValueSlider.h"

BaseShapeDrawer::BaseShapeDrawer(QWidget* parent) : BaseTool(parent) {
  _thickness_slider = shape_tool::make_thickness_slider(this, _thickness);
  _fill_check = new QCheckBox(tr("Fill Shape"), this);
  _fill_check->setObjectName(QStringLiteral("FillCheckbox"));
  column()->addWidget(_thickness_slider);
  column()->addWidget(_fill_check);
  column()->addStretch();
  connect(_thickness_slider, &ValueSlider::value_changed, this,
          [this](double v) { set_thickness(int(std::lround(v))); });
  connect(_fill_check, &QCheckBox::toggled, this, &BaseShapeDrawer::set_fill_inside);
}

// Subclasses give outlines as points and fills as spans; outlines are converted here so that
// callers handle spans alone.
QList<ShapeRaster::Span> BaseShapeDrawer::_get_points(QSize size) const {
  return _fill_inside ? _get_shape_spans_filled(size) : ShapeRaster::to_spans(_get_shape_points(size));
}

bool BaseShapeDrawer::_held(const char* action) { return shape_tool::held(action); }

// The modifier actions are read at each call, so the keys held at the release decide the final
// shape, whatever the last preview showed.
QRect BaseShapeDrawer::_get_result_rect(QPoint origin, QPoint dest) const {
  return ShapeRaster::result_rect(origin, dest, _held("shape_perfect"), _held("shape_center"));
}

QList<ShapeRaster::Span> BaseShapeDrawer::_placed_shape(QPoint origin, QPoint dest) const {
  const QRect rect = _get_result_rect(origin, dest);
  const int c = ShapeRaster::placement(_thickness);
  return ShapeRaster::translated(_get_points(rect.size()), rect.topLeft() - QPoint(c, c));
}

QVariantMap BaseShapeDrawer::get_config() const {
  return {{QStringLiteral("fill_inside"), _fill_inside}, {QStringLiteral("thickness"), _thickness}};
}

// A missing, wrongly typed or out-of-range entry leaves the current value as it is. The controls
// change only when update_config runs.
void BaseShapeDrawer::set_config(const QVariantMap& config) {
  const QVariant fill = config.value(QStringLiteral("fill_inside"));
  if (fill.typeId() == QMetaType::Bool) _fill_inside = fill.toBool();
  const QVariant t = config.value(QStringLiteral("thickness"));
  // The range is tested on the 64-bit value, before the narrowing to int could wrap it.
  if ((t.typeId() == QMetaType::Int || t.typeId() == QMetaType::LongLong) && t.toLongLong() >= 1 &&
      t.toLongLong() <= 16384)
    _thickness = int(t.toLongLong());
  update_indicator();
}

void BaseShapeDrawer::update_config() {
  _thickness_slider->set_value_no_signal_update_display(_thickness);
  // Without the blocker, setChecked would emit toggled and re-enter set_fill_inside, which saves
  // the options.
  const QSignalBlocker block(_fill_check);
  _fill_check->setChecked(_fill_inside);
}

void BaseShapeDrawer::set_thickness(int thickness) {
  thickness = std::max(thickness, 1);
  if (thickness == _thickness) return;
  _thickness = thickness;
  update_indicator();
  update_config();
  save_config();
}

void BaseShapeDrawer::set_fill_inside(bool fill) {
  if (fill == _fill_inside) return;
  _fill_inside = fill;
  update_config();
  save_config();
}

// Thickness widens the bitmap beyond the box: a 1x1 box at thickness 3 needs 3x3 pixels.
void BaseShapeDrawer::update_indicator() {
  const QRect rect = _get_result_rect(_start, _dest);
  const QSize size = rect.size() + QSize(_thickness - 1, _thickness - 1);
  QList<QPoint> points;
  // Spans include both ends: x0 = 2, x1 = 4 gives three points.
  for (const ShapeRaster::Span& s : _get_points(rect.size()))
    for (int x = s.x0; x <= s.x1; ++x) points.append(QPoint(x, s.y));
  _indicator_bitmap = ToolGeometry::fill_bitmap_with_points(points, size);
  _indicator_lines = ToolGeometry::create_polylines(_indicator_bitmap);
}

QPoint BaseShapeDrawer::_to_view(QPoint pos) const { return shape_tool::to_view(pos); }

void BaseShapeDrawer::draw_start(QPoint pos, const ToolInput& input) {
  if (shape_tool::press_picks(*this, pos, _picking, input)) return;
  pos = _to_view(pos);
  _start = _offset = _dest = pos;
  _drawing = true;
  _set_cursor_text(_get_result_rect(_start, pos));
  _update_preview();
}

void BaseShapeDrawer::draw_move(QPoint pos, const ToolInput& input) {
  if (shape_tool::move_picks(*this, pos, _picking, input)) return;
  if (!_drawing) return;
  pos = _to_view(pos);
  // Moves the start by the pointer's step since the last event, so the box travels without
  // changing size. With _offset (10, 10) and pos (13, 11), a start of (2, 2) becomes (5, 3). This
  // must come before _offset takes the new position.
  if (_displace_origin) _start += pos - _offset;
  _dest = pos;
  _offset = pos;
  _set_cursor_text(_get_result_rect(_start, pos));
  _update_preview();
}

void BaseShapeDrawer::draw_end(QPoint pos, const ToolInput& input) {
  pos = snap_position(pos).toPoint();
  if (_drawing) {
    if (context().view.mirror) {
      // The stored points went through _to_view during the drag, while pos here has not, so pos is
      // left out of the conversion and only steps one pixel right at even thicknesses.
      shape_tool::points_to_view({&_start, &_offset, &_dest}, _thickness);
      if (_thickness % 2 == 0) pos += QPoint(1, 0);
    }
    // Must precede _reset, which clears _start.
    _draw_shape(_start, pos);
    _reset();
  }
  _picking = false;
  BaseTool::draw_end(pos, input);
}

void BaseShapeDrawer::cancel_tool() {
  BaseTool::cancel_tool();
  _picking = false;
  _reset();
}

// Leaves _offset alone, since draw_start sets it again before any move reads it.
void BaseShapeDrawer::_reset() {
  _start = _dest = QPoint(0, 0);
  _drawing = false;
  _displace_origin = false;
  _preview = QImage();
  shape_tool::clear_preview();
  cursor_text.clear();
}

void BaseShapeDrawer::_prepare_engine() { shape_tool::prepare_engine(_engine, *this); }

void BaseShapeDrawer::_update_preview() {
  Project* project = Tools::instance().project();
  if (!project || !_drawing) return;
  shape_tool::show_spans(_placed_shape(_start, _dest), *project, _preview, _preview_position);
}

void BaseShapeDrawer::draw_preview(QPainter& painter, double line_width) {
  // The canvas paints the preview sprite itself; nothing more to add.
  Q_UNUSED(painter);
  Q_UNUSED(line_width);
}

void BaseShapeDrawer::draw_indicator(QPainter& painter, double line_width, bool left) {
  // With no outline to show, the base class's indicator is used.
  if (_indicator_lines.isEmpty()) return BaseTool::draw_indicator(painter, line_width, left);
  shape_tool::paint_outline(painter, _indicator_lines,
                            _cursor - QPoint(_indicator_bitmap.width() / 2, _indicator_bitmap.height() / 2),
                            left, line_width);
}

void BaseShapeDrawer::input(QEvent* event) {
  shape_tool::follow_input(*this, event, _drawing, _displace_origin, _thickness_slider);
}

void BaseShapeDrawer::_draw_shape(QPoint origin, QPoint dest) {
  _prepare_engine();
  _engine.draw_spans(_placed_shape(origin, dest), QStringLiteral("Draw Shape"));
}

// QRect's right and bottom are the last pixels inside: a 4x5 box at (2, 3) reads "2, 3 -> 5, 7 (4,
// 5)".
void BaseShapeDrawer::_set_cursor_text(const QRect& rect) {
  cursor_text = QStringLiteral("%1, %2").arg(rect.x()).arg(rect.y());
  cursor_text += QStringLiteral(" -> %1, %2").arg(rect.right()).arg(rect.bottom());
  cursor_text += QStringLiteral(" (%1, %2)").arg(rect.width()).arg(rect.height());
}

// The indicator is built here because virtual calls made in the base constructor would reach the
// base versions, which return empty lists.
RectangleTool::RectangleTool(QWidget* parent) : BaseShapeDrawer(parent) { update_indicator(); }

QList<QPoint> RectangleTool::_get_shape_points(QSize size) const {
  return ShapeRaster::rectangle_outline(size, _thickness);
}

QList<ShapeRaster::Span> RectangleTool::_get_shape_spans_filled(QSize size) const {
  return ShapeRaster::rectangle_filled(size, _thickness);
}

// Built in this constructor for the same reason as in RectangleTool.
EllipseTool::EllipseTool(QWidget* parent) : BaseShapeDrawer(parent) { update_indicator(); }

QList<QPoint> EllipseTool::_get_shape_points(QSize size) const {
  return ShapeRaster::ellipse_outline(size, _thickness);
}

QList<ShapeRaster::Span> EllipseTool::_get_shape_spans_filled(QSize size) const {
  return ShapeRaster::ellipse_filled(size, _thickness);
}
