/*
 * Builds a Bezier curve from presses and draws it in one go when it is finished. In CHAINED mode
 * each press adds a point and dragging bends it; in SINGLE mode successive presses place two
 * points and then fix their handles, with _current_state telling which step is next. Until then
 * the curve lives only in _curve and a preview, both kept up to date by pointer moves. A double
 * click, a release on the first point or the READY state leads to _draw_shape, which rasterises
 * the curve, resets the tool through _clear and passes the spans to the engine.
 */
#include "Tools/CurveTool.h"

#include <QCheckBox>
#include <QComboBox>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>
#include <cmath>

#include "Classes/Project.h"
#include "Platform/ShortcutManager.h"
#include "Services/Global.h"
#include "Tools/ShapeToolSupport.h"
#include "UI/Nodes/ValueSlider.h"

namespace {

using shape_tool::held;

// An unfilled circle as 360 chords, one per degree, from centre + (radius, 0).
void draw_circle(QPainter& painter, QPointF centre, double radius) {
  QPolygonF poly;
  // Includes 360 so the last point meets the first, as drawPolyline does not close the figure
  // itself.
  for (int d = 0; d <= 360; ++d) {
    const double r = d * M_PI / 180.0;
    poly.append(centre + QPointF(std::cos(r), std::sin(r)) * radius);
  }
  painter.drawPolyline(poly);
}

}  // namespace

CurveTool::CurveTool(QWidget* parent) : BaseTool(parent) {
  _thickness_slider = shape_tool::make_thickness_slider(this, _thickness);
  _fill_check = new QCheckBox(tr("Fill Shape"), this);
  _fill_check->setObjectName(QStringLiteral("FillCheckbox"));
  _mode_box = new QComboBox(this);
  _mode_box->setObjectName(QStringLiteral("BezierMode"));
  _mode_box->addItems({tr("Chained"), tr("Single")});
  column()->addWidget(_thickness_slider);
  column()->addWidget(_fill_check);
  column()->addWidget(_mode_box);
  column()->addStretch();
  _double_click_timer.setSingleShot(true);
  // While this runs, draw_start ignores presses, so the double click that ends a curve does not
  // begin another.
  _double_click_timer.setInterval(200);
  connect(_thickness_slider, &ValueSlider::value_changed, this, [this](double v) {
    const int t = std::max(1, int(std::lround(v)));
    if (t == _thickness) return;
    _thickness = t;
    save_config();
  });
  connect(_fill_check, &QCheckBox::toggled, this, [this](bool on) {
    if (on == _fill_inside) return;
    _fill_inside = on;
    save_config();
  });
  connect(_mode_box, &QComboBox::activated, this, [this](int i) {
    _bezier_mode = i;
    save_config();
  });
  // The unfinished points belong to the project being left, so they are dropped before the switch.
  connect(&Global::instance(), &Global::project_about_to_switch, this, &CurveTool::_clear);
}

QVariantMap CurveTool::get_config() const {
  return {{QStringLiteral("fill_inside"), _fill_inside},
          {QStringLiteral("thickness"), _thickness},
          {QStringLiteral("bezier_mode"), _bezier_mode}};
}

void CurveTool::set_config(const QVariantMap& config) {
  const QVariant fill = config.value(QStringLiteral("fill_inside"));
  if (fill.typeId() == QMetaType::Bool) _fill_inside = fill.toBool();
  // Leaves *out untouched for a missing key, another type or a number out of range; a stored
  // thickness of 0 keeps the present one.
  const auto whole = [&](const char* key, qlonglong lo, qlonglong hi, int* out) {
    const QVariant v = config.value(QLatin1String(key));
    if ((v.typeId() == QMetaType::Int || v.typeId() == QMetaType::LongLong) && v.toLongLong() >= lo &&
        v.toLongLong() <= hi)
      *out = int(v.toLongLong());
  };
  whole("thickness", 1, 16384, &_thickness);
  whole("bezier_mode", CHAINED, SINGLE, &_bezier_mode);
}

void CurveTool::update_config() {
  _thickness_slider->set_value_no_signal_update_display(_thickness);
  // Keeps setChecked from emitting toggled, which would lead back to save_config.
  const QSignalBlocker a(_fill_check);
  _fill_check->setChecked(_fill_inside);
  _mode_box->setCurrentIndex(_bezier_mode);
}

QList<QPointF> CurveTool::_samples() const {
  // A copy, so the pointer's position can be added below without becoming a real point of the
  // curve.
  QList<ShapeRaster::CurvePoint> path = _curve;
  // The curve in progress runs on to the pointer.
  if ((_current_state == START || _current_state == END) && _has_pointer())
    path.append(
        {QPointF(std::floor(_last_mouse_position.x()), std::floor(_last_mouse_position.y())), {}, {}});
  return ShapeRaster::sample_curve(path);
}

QList<QPoint> CurveTool::_bezier() const { return ShapeRaster::curve_pixels(_samples(), _thickness); }

void CurveTool::draw_start(QPoint pos, const ToolInput& input) {
  if (_double_click_timer.isActive()) return;
  // A quick pick under draw_color_picker, as for the other shapes; shape_displace only moves.
  if (shape_tool::press_picks(*this, pos, _picking, input)) return;
  if (!_drawing) {
    // The mode stays fixed during a curve, because the states and handles mean different things in
    // each; _draw_shape and _clear enable the box again.
    _mode_box->setEnabled(false);
    _drawing = true;
    _current_state = START;
  }
  if (_current_state == START || _current_state == END) _curve.append({QPointF(pos), {}, {}});
  // Relies on the order of the state values. CHAINED never advances, so it stays in START and
  // every press adds a point.
  if (_bezier_mode == SINGLE) ++_current_state;
  _fill_inside_rect = QRect(pos, QSize(0, 0));
  _update_preview();
}

void CurveTool::draw_move(QPoint pos, const ToolInput& input) {
  if (shape_tool::move_picks(*this, pos, _picking, input)) return;
  if (_bezier_mode == CHAINED && _drawing && !_curve.isEmpty()) {
    _editing_bezier = true;
    ShapeRaster::CurvePoint& last = _curve.last();
    // The two handles mirror each other for a smooth join: a point at (10, 10) dragged to (14, 12)
    // gets out (4, 2) and in (-4, -2). While shape_perfect is held only out moves, which makes a
    // corner.
    const QPointF c = last.position - QPointF(pos);
    if (!_editing_out_control_point) last.in = c;
    last.out = -c;
    _update_preview();
  }
}

void CurveTool::draw_end(QPoint pos, const ToolInput& input) {
  _editing_bezier = _current_state == MIDDLE_A || _current_state == MIDDLE_B;
  // The size check matters because the release of the very first press also lands on the first
  // point and would end the curve at once.
  if (!_picking && _drawing &&
      ((_curve.size() > 1 && QPointF(pos) == _curve.first().position) || _current_state == READY))
    _draw_shape();
  _picking = false;
  BaseTool::draw_end(pos, input);
}

void CurveTool::cancel_tool() {
  BaseTool::cancel_tool();
  _picking = false;
  _clear();
}

void CurveTool::cursor_move(QPoint pos, const ToolInput& input) {
  BaseTool::cursor_move(pos, input);
  if (!_drawing) return;
  // Kept in the coordinates of the curve's points, so that it can be compared with them and used
  // to work out handles.
  const QPointF pixel(context().view.mirrored(pos));
  _last_mouse_position = pixel;
  if (_bezier_mode == SINGLE && _current_state >= MIDDLE_A && _curve.size() >= 2) {
    // In MIDDLE_A both handles follow the pointer; after the next press only the second point's
    // does, and the first point's stays as it was.
    _curve[1].in = pixel - _curve[1].position;
    if (_current_state == MIDDLE_A) _curve[0].out = pixel - _curve[0].position;
  }
  _update_preview();
}

void CurveTool::input(QEvent* event) {
  ShortcutManager* m = Global::instance().shortcuts;
  // With no curve in progress, events serve the thickness drag instead.
  if (!_drawing) {
    shape_tool::follow_thickness_drag(*this, event, _thickness_slider);
    return;
  }
  if (event->type() == QEvent::MouseButtonDblClick) {
    const auto* e = static_cast<QMouseEvent*>(event);
    const Qt::MouseButton own = button() == Tools::RIGHT ? Qt::RightButton : Qt::LeftButton;
    if (e->button() == own) {
      _double_click_timer.start();
      _draw_shape();
    }
    return;
  }
  if (!m) return;
  if (_bezier_mode == CHAINED) {
    if (m->is_action_pressed(QStringLiteral("shape_perfect"), event))
      _editing_out_control_point = true;
    else if (m->is_action_released(QStringLiteral("shape_perfect"), event))
      _editing_out_control_point = false;
  }
  // Steps back once. START drops the newest point but never the first, MIDDLE_A takes back the
  // second point, and MIDDLE_B lets the first handle follow the pointer again.
  if (m->is_action_pressed(QStringLiteral("change_tool_mode"), event) && _curve.size() > 1) {
    if (_current_state == START) {
      _curve.removeLast();
    } else if (_current_state == MIDDLE_A) {
      _curve.removeAt(1);
      _curve[0].out = QPointF();
      _editing_bezier = false;
      _current_state = END;
    } else if (_current_state == MIDDLE_B) {
      _curve[0].out = _last_mouse_position - _curve[0].position;
      _current_state = MIDDLE_A;
    }
    _update_preview();
  }
}

void CurveTool::_draw_shape() {
  _mode_box->setEnabled(true);
  // Must be taken before _clear, which empties the curve and resets the state that _samples reads.
  const QList<QPointF> samples = _samples();
  const QList<QPoint> pixels = ShapeRaster::curve_pixels(samples, _thickness);
  QList<ShapeRaster::Span> spans = ShapeRaster::to_spans(pixels);
  // Grows to the bounds of all drawn pixels, which then limit the polygon fill.
  for (const QPoint& p : pixels) _fill_inside_rect |= QRect(p, QSize(1, 1));
  // The fill's polygon is the centre line: the thick pixel list zig-zags and would leave holes.
  if (_fill_inside) spans += ShapeRaster::polygon_fill(samples, _fill_inside_rect);
  shape_tool::prepare_engine(_engine, *this);
  _clear();
  _engine.draw_spans(spans, QStringLiteral("Draw Shape"));
}

void CurveTool::_clear() {
  _curve.clear();
  _fill_inside_rect = QRect();
  _drawing = false;
  _current_state = START;
  _mode_box->setEnabled(true);
  _editing_out_control_point = false;
  _editing_bezier = false;
  _preview = QImage();
  shape_tool::clear_preview();
}

// Mirrors a fractional point, for handles and markers: at width 64, x 10 becomes 53.
QPointF CurveTool::_view(QPointF p) const {
  const ViewTransform view = context().view;
  if (!view.mirror) return p;
  return QPointF(view.width - 1 - p.x(), p.y());
}

void CurveTool::_update_preview() {
  Project* project = Tools::instance().project();
  if (!project || !_drawing) return;
  QList<QPoint> pixels = _bezier();
  const ViewTransform view = context().view;
  for (QPoint& p : pixels) p = view.mirrored(p);
  shape_tool::show_spans(ShapeRaster::to_spans(pixels), *project, _preview, _preview_position);
}

void CurveTool::draw_preview(QPainter& painter, double line_width) {
  if (!_drawing || _curve.isEmpty()) return;
  // Radii scale with line_width: at 0.5 the handle circles have radius 2.5 and the closing ring 5.
  const double r = 5.0 * line_width;
  painter.save();
  QPen pen(Qt::black);
  pen.setWidthF(line_width);
  painter.setPen(pen);
  painter.setBrush(Qt::NoBrush);
  const QPointF first = _curve.first().position;
  // The ring marks that the pointer is on the first point, where a release ends the curve.
  if (_curve.size() > 1 && _last_mouse_position == first)
    draw_circle(painter, _view(first + QPointF(0.5, 0.5)), 2 * r);
  if (_editing_bezier) {
    const auto handles = [&](const ShapeRaster::CurvePoint& p, bool is_first) {
      // No segment arrives at the first point, so its incoming handle shrinks to the point itself.
      const QPointF start = _view(is_first ? p.position : p.position + p.in);
      const QPointF end = _view(p.position + p.out);
      const QPointF at = _view(p.position);
      painter.drawLine(start, at);
      painter.drawLine(at, end);
      draw_circle(painter, start, r);
      draw_circle(painter, end, r);
    };
    handles(_curve.last(), _curve.size() == 1);
    if (_current_state == MIDDLE_A && _curve.size() > 1) handles(_curve.first(), true);
  }
  painter.restore();
}
