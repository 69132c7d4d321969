/*
 * Builds an isometric box from successive presses: the origin first, then the end of side A, the
 * gap, the end of side B and the height. The state names the point that the next press fixes and
 * advances together with the list of control points. Between presses, pointer moves pass through
 * the constraints into the last pixel and rebuild the preview. The release that finds all points
 * placed draws the box through the stroke engine and resets the tool. Points are stored in canvas
 * coordinates and converted for a mirrored view when they are shown.
 */
#include "Tools/IsometricBoxTool.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDebug>
#include <QFormLayout>
#include <QLineF>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>
#include <cmath>

#include "Classes/Project.h"
#include "Platform/Numerals.h"
#include "Platform/ShortcutManager.h"
#include "Services/Global.h"
#include "Tools/BaseDrawTool.h"
#include "Tools/Engine/ShapeRaster.h"
#include "Tools/Engine/ToolGeometry.h"
#include "Tools/ShapeToolSupport.h"
#include "UI/Canvas/Canvas.h"
#include "UI/Canvas/Measurements.h"
#include "UI/Nodes/ValueSlider.h"

namespace {

using shape_tool::held;

// Canvas y grows downward, so a larger angle points further down: (10, 5) gives about 0.46 and
// (10, -5) about -0.46.
double angle_of(QPoint v) { return std::atan2(double(v.y()), double(v.x())); }

ValueSlider* shade_slider(QWidget* parent, const char* name) {
  auto* s = new ValueSlider(parent);
  s->setObjectName(QLatin1String(name));
  s->set_min_value(0);
  s->set_max_value(1);
  s->set_step(0.01);
  return s;
}

}  // namespace

IsometricBoxTool::IsometricBoxTool(QWidget* parent) : BaseTool(parent) {
  _thickness_slider = shape_tool::make_thickness_slider(this, _thickness);
  column()->addWidget(_thickness_slider);
  _fill_box = new QCheckBox(tr("Fill"), this);
  _fill_box->setObjectName(QStringLiteral("FillCheckbox"));
  column()->addWidget(_fill_box);
  _fill_options = new QWidget(this);
  _fill_options->setObjectName(QStringLiteral("FillOptions"));
  auto* form = new QFormLayout(_fill_options);
  form->setContentsMargins(0, 0, 0, 0);
  _edge_box = new QComboBox(_fill_options);
  _edge_box->setObjectName(QStringLiteral("EdgeBehavior"));
  // The item order is the numbering of the blend modes: the index goes straight into
  // _blend_edge_mode, which set_config checks against the range TOOL_COLOR to NONE.
  _edge_box->addItems({tr("Tool color"), tr("Adjusted average"), tr("Blend interface"), tr("None")});
  form->addRow(tr("Edges:"), _edge_box);
  _color_from_tool_box = new QCheckBox(tr("Color from other tool"), _fill_options);
  _color_from_tool_box->setObjectName(QStringLiteral("ColorFromTool"));
  form->addRow(_color_from_tool_box);
  _left_shade_box = new QComboBox(_fill_options);
  _left_shade_box->setObjectName(QStringLiteral("LeftShadeOption"));
  _right_shade_box = new QComboBox(_fill_options);
  _right_shade_box->setObjectName(QStringLiteral("RightShadeOption"));
  // Index 0 means lighten, which is what _draw_shape tests for.
  for (QComboBox* box : {_left_shade_box, _right_shade_box}) box->addItems({tr("Lighten"), tr("Darken")});
  _left_shade_slider = shade_slider(_fill_options, "LeftShadeSlider");
  _right_shade_slider = shade_slider(_fill_options, "RightShadeSlider");
  form->addRow(tr("Left face:"), _left_shade_box);
  form->addRow(QString(), _left_shade_slider);
  form->addRow(tr("Right face:"), _right_shade_box);
  form->addRow(QString(), _right_shade_slider);
  column()->addWidget(_fill_options);
  column()->addStretch();

  connect(_thickness_slider, &ValueSlider::value_changed, this,
          [this](double v) { set_thickness(int(std::lround(v))); });
  connect(_fill_box, &QCheckBox::toggled, this, [this](bool on) {
    if (on == _fill_inside) return;
    _fill_inside = on;
    update_config();
    save_config();
  });
  connect(_edge_box, &QComboBox::currentIndexChanged, this, [this](int i) {
    // A combo box reports -1 when it has no current item; that must not become a blend mode.
    if (i < 0 || i == _blend_edge_mode) return;
    _blend_edge_mode = i;
    // The refresh is needed because the visibility of the "other tool" check box depends on the
    // edge mode.
    update_config();
    save_config();
  });
  connect(_color_from_tool_box, &QCheckBox::toggled, this, [this](bool on) {
    if (on == _color_from_other_tool) return;
    _color_from_other_tool = on;
    save_config();
  });
  // activated fires on user choices only, so setting the index from code does not reach this
  // handler and no equality guard is needed.
  connect(_left_shade_box, &QComboBox::activated, this, [this](int i) {
    _left_shade_option = i;
    save_config();
  });
  connect(_right_shade_box, &QComboBox::activated, this, [this](int i) {
    _right_shade_option = i;
    save_config();
  });
  connect(_left_shade_slider, &ValueSlider::value_changed, this, [this](double v) {
    if (v == _left_shade_value) return;
    _left_shade_value = v;
    save_config();
  });
  connect(_right_shade_slider, &ValueSlider::value_changed, this, [this](double v) {
    if (v == _right_shade_value) return;
    _right_shade_value = v;
    save_config();
  });
  // An unfinished box belongs to the canvas it was started on, so a project switch drops it.
  connect(&Global::instance(), &Global::project_about_to_switch, this, &IsometricBoxTool::_clear);
  // Setting the thickness through set_config also builds the indicator bitmap and its outline,
  // which assigning the field alone would leave empty.
  set_config({{QStringLiteral("thickness"), 1}});
  update_config();
}

// ---------------------------------------------------------------- options

QVariantMap IsometricBoxTool::get_config() const {
  return {{QStringLiteral("thickness"), _thickness},
          {QStringLiteral("fill_inside"), _fill_inside},
          {QStringLiteral("blend_edge_mode"), _blend_edge_mode},
          {QStringLiteral("color_from_other_tool"), _color_from_other_tool},
          {QStringLiteral("left_shade_value"), _left_shade_value},
          {QStringLiteral("right_shade_value"), _right_shade_value},
          {QStringLiteral("left_shade_option"), _left_shade_option},
          {QStringLiteral("right_shade_option"), _right_shade_option}};
}

void IsometricBoxTool::set_config(const QVariantMap& config) {
  if (auto v = BaseDrawTool::int_in(config, "thickness", 1, 16384)) {
    _thickness = *v;
    // The footprint and its outline are rebuilt together with the thickness because draw_indicator
    // paints these cached lines.
    _indicator_bitmap = StrokeEngine::pixel_footprint(_thickness);
    _indicator_lines = ToolGeometry::create_polylines(_indicator_bitmap);
  }
  if (auto v = BaseDrawTool::bool_in(config, "fill_inside")) _fill_inside = *v;
  if (auto v = BaseDrawTool::int_in(config, "blend_edge_mode", IsoBoxRaster::TOOL_COLOR, IsoBoxRaster::NONE))
    _blend_edge_mode = *v;
  if (auto v = BaseDrawTool::bool_in(config, "color_from_other_tool")) _color_from_other_tool = *v;
  if (auto v = BaseDrawTool::int_in(config, "left_shade_option", 0, 1)) _left_shade_option = *v;
  if (auto v = BaseDrawTool::int_in(config, "right_shade_option", 0, 1)) _right_shade_option = *v;
  // Pairing each key with its field lets both shades share one check; a value that is not a finite
  // number from 0 to 1 leaves its field alone.
  for (auto [key, field] : {std::pair{"left_shade_value", &_left_shade_value},
                            std::pair{"right_shade_value", &_right_shade_value}}) {
    const QVariant v = config.value(QLatin1String(key));
    if (v.typeId() != QMetaType::Double && v.typeId() != QMetaType::Float && v.typeId() != QMetaType::Int)
      continue;
    const double d = v.toDouble();
    if (std::isfinite(d) && d >= 0.0 && d <= 1.0) *field = d;
  }
}

void IsometricBoxTool::update_config() {
  // Without the blockers, filling the check boxes and the edge list from the fields would emit
  // their change signals in the middle of the refresh. The sliders use silent setters instead.
  const QSignalBlocker b1(_fill_box), b2(_edge_box), b3(_color_from_tool_box), b4(_left_shade_box),
      b5(_right_shade_box);
  _thickness_slider->set_value_no_signal_update_display(_thickness);
  _fill_box->setChecked(_fill_inside);
  _fill_options->setVisible(_fill_inside);
  _edge_box->setCurrentIndex(_blend_edge_mode);
  _color_from_tool_box->setChecked(_color_from_other_tool);
  // The choice of tool is offered only for the edge mode that draws edges in the tool's colour.
  _color_from_tool_box->setVisible(_blend_edge_mode == IsoBoxRaster::TOOL_COLOR);
  _left_shade_box->setCurrentIndex(_left_shade_option);
  _right_shade_box->setCurrentIndex(_right_shade_option);
  _left_shade_slider->set_value_no_signal_update_display(_left_shade_value);
  _right_shade_slider->set_value_no_signal_update_display(_right_shade_value);
}

void IsometricBoxTool::set_thickness(int thickness) {
  thickness = std::max(thickness, 1);
  if (thickness == _thickness) return;
  // The map holds just this key, so the other options keep their values.
  set_config({{QStringLiteral("thickness"), thickness}});
  update_config();
  save_config();
}

// ---------------------------------------------------------------- geometry

QPoint IsometricBoxTool::angle_constraint(QPoint point) const {
  // The origin has no previous point to snap against.
  if (!_drawing || _current_state >= H || !held("shape_perfect")) return point;
  // The snap is measured from the corner fixed last, or from the origin while there is none. The
  // height step has already returned above, because box_constraint holds it to a vertical line.
  const QPoint previous = _control_pts.isEmpty() ? _origin : _control_pts.last();
  return ShapeRaster::line_angle_constraint(previous, point, true).position;
}

// Limits a candidate point so that each corner stays at or to the right of the one before it and
// the base cannot fold over. A move that would break the angle rule is refused as a whole by
// returning old_point.
QPoint IsometricBoxTool::box_constraint(QPoint old_point, QPoint point, int state) const {
  // A control point not placed yet reads as the origin, so the index never leaves the list.
  const auto at = [this](int i) { return i < _control_pts.size() ? _control_pts[i] : _origin; };
  switch (state) {
    case SIDE_A:
      point.setX(std::max(point.x(), _origin.x()));
      break;
    case SIDE_GAP: {
      const QPoint a = at(0);
      point.setX(std::max(point.x(), a.x()));
      // The gap may not dip below the line of side A. With the origin at (0, 0) and A at (10, 5),
      // the point (14, 10) has angle 0.62 against 0.46 and is refused, while (14, 2) is accepted.
      if (angle_of(point - _origin) > angle_of(a - _origin)) return old_point;
      break;
    }
    case SIDE_B: {
      const QPoint a = at(0), g = at(1);
      point.setX(std::max(point.x(), g.x()));
      // The same rule seen from A: the end of side B may not lie below the direction of the gap.
      // If the gap has no length, atan2(0, 0) gives 0 and the limit is the horizontal through A.
      if (angle_of(point - a) > angle_of(g - a)) return old_point;
      break;
    }
    case H: {
      const QPoint b = at(2);
      // The height point stays above B, and dragging either way raises the box: with B at y 30, a
      // pointer at y 40 or y 20 gives y 20.
      point = QPoint(b.x(), b.y() - std::abs(point.y() - b.y()));
      break;
    }
    default:
      break;
  }
  return point;
}

QMap<QString, QList<QPoint>> IsometricBoxTool::_iso_box_outline(const QList<QPoint>& points) const {
  return IsoBoxRaster::outline(points, _thickness);
}

QImage IsometricBoxTool::generate_isometric_box(QPoint a, QPoint gap, QPoint b, int box_height,
                                                const Color& c_t, const Color& c_l, const Color& c_r,
                                                int blend_mode) const {
  Tools& tools = Tools::instance();
  // The other tool is the one on the opposite mouse button; get_blend_color chooses its colour by
  // the same rule.
  const int other = button() == Tools::RIGHT ? Tools::LEFT : Tools::RIGHT;
  const Color tool_color = tools.get_assigned_color(_color_from_other_tool ? other : button());
  return IsoBoxRaster::generate_isometric_box(a, gap, b, box_height, c_t, c_l, c_r, blend_mode, _thickness,
                                              tool_color);
}

Color IsometricBoxTool::get_blend_color(const Color& face_color, const Color& interface_color,
                                        int blend_mode) const {
  Tools& tools = Tools::instance();
  const int other = button() == Tools::RIGHT ? Tools::LEFT : Tools::RIGHT;
  return IsoBoxRaster::get_blend_color(face_color, interface_color, blend_mode,
                                       tools.get_assigned_color(_color_from_other_tool ? other : button()));
}

Color IsometricBoxTool::shade(const Color& c, double amount, bool lighten) {
  const float v = float(amount);
  if (lighten) return Color(c.r + (1.0f - c.r) * v, c.g + (1.0f - c.g) * v, c.b + (1.0f - c.b) * v, c.a);
  return Color(c.r * (1.0f - v), c.g * (1.0f - v), c.b * (1.0f - v), c.a);
}

QList<QPoint> IsometricBoxTool::_outline_points() const {
  QList<QPoint> points{_origin};
  points += _control_pts;
  // While a point is still to be placed, the pointer position stands in for it, so the preview
  // shows the edge being dragged.
  if (_current_state < READY) points.append(_last_pixel);
  return points;
}

// ---------------------------------------------------------------- pointer

void IsometricBoxTool::_follow_pointer(QPoint view_pos) {
  QPoint pos = shape_tool::to_view(view_pos);
  if (_drawing) {
    // Displacing shifts the placed points by the pointer's travel since the last update, so it has
    // to run before _last_pixel is overwritten.
    if (held("shape_displace")) {
      const QPoint by = pos - _last_pixel;
      _origin += by;
      for (QPoint& p : _control_pts) p += by;
    }
    // _last_pixel is passed as the point to fall back on when the new position is refused.
    pos = box_constraint(_last_pixel, pos, _current_state);
  }
  _last_pixel = angle_constraint(pos);
  _update_preview();
}

void IsometricBoxTool::cursor_move(QPoint pos, const ToolInput& input) {
  BaseTool::cursor_move(pos, input);
  // During a colour pick the box must not follow the pointer.
  if (!_picking) _follow_pointer(pos);
}

void IsometricBoxTool::draw_start(QPoint pos, const ToolInput& input) {
  // A quick pick under draw_color_picker; shape_displace only moves the box.
  if (shape_tool::press_picks(*this, pos, _picking, input)) return;
  // Updates _last_pixel even if no move came before the press; box_constraint below falls back on
  // it.
  _follow_pointer(pos);
  QPoint at = angle_constraint(shape_tool::to_view(pos));
  if (!_drawing) {
    // The first press fixes only the origin and the state stays at SIDE_A, so a box takes five
    // presses in all.
    _drawing = true;
    _origin = at;
    _last_pixel = at;
    _control_pts.clear();
    _current_state = SIDE_A;
  } else {
    at = box_constraint(_last_pixel, at, _current_state);
    // The point and the state advance together, which keeps the number of control points equal to
    // the steps taken since SIDE_A. Once READY is reached, nothing more is added.
    if (_current_state < READY) {
      _control_pts.append(at);
      ++_current_state;
    }
  }
  _update_preview();
}

void IsometricBoxTool::draw_move(QPoint pos, const ToolInput& input) {
  if (shape_tool::move_picks(*this, pos, _picking, input)) return;
  _follow_pointer(pos);
}

void IsometricBoxTool::draw_end(QPoint pos, const ToolInput& input) {
  pos = snap_position(pos).toPoint();
  // The box is drawn on the release after the height press; earlier releases find a lower state
  // and draw nothing. _picking is cleared only afterwards, so the release that ends a pick does
  // not draw either.
  if (!_picking && _drawing && _current_state == READY) _draw_shape();
  _picking = false;
  BaseTool::draw_end(pos, input);
  if (Canvas* canvas = Tools::instance().canvas()) canvas->queue_redraw();
}

void IsometricBoxTool::cancel_tool() {
  BaseTool::cancel_tool();
  _picking = false;
  _clear();
}

void IsometricBoxTool::input(QEvent* event) {
  ShortcutManager* m = Global::instance().shortcuts;
  if (!m) return;
  if (_drawing) {
    // While a box is open this action takes back the last point, or drops the box when only the
    // origin is set.
    if (m->is_action_pressed(QStringLiteral("change_tool_mode"), event)) {
      if (_control_pts.isEmpty()) {
        _clear();
      } else {
        _control_pts.removeLast();
        // The state goes back with the removed point: with two points it is SIDE_B, and after the
        // removal one point is left and it is SIDE_GAP.
        _current_state = std::max(int(SIDE_A), _current_state - 1);
        _update_preview();
      }
    }
    return;
  }
  // Reached only between boxes, so a drag here cannot change the thickness of a box in progress.
  shape_tool::follow_thickness_drag(*this, event, _thickness_slider);
}

// ---------------------------------------------------------------- drawing

void IsometricBoxTool::_draw_shape() {
  _drawing = false;
  shape_tool::prepare_engine(_engine, *this);
  // READY guarantees four control points, so value() does not fall back on its default point here.
  const QList<QPoint> points{_origin, _control_pts.value(0), _control_pts.value(1), _control_pts.value(2),
                             _control_pts.value(3)};
  const bool placing = StrokeEngine::tile_placement && _engine.project &&
                       StrokeEngine::tile_placement->is_placing_tiles(*_engine.project);
  // Placing tiles uses the outline even when fill is on, because the shaded faces are a colour
  // image and not a set of positions.
  if (!_fill_inside || placing) {
    QList<QPoint> pixels;
    for (const QList<QPoint>& edge : _iso_box_outline(points)) pixels += edge;
    _engine.draw_spans(ShapeRaster::to_spans(pixels));
    _clear();
    return;
  }
  const Color c = _engine.color;
  // The raster takes side vectors, not corners. With the origin at (0, 0) and points (10, 5), (14,
  // 5) and (24, 0), they are a = (10, 5), gap = (4, 0) and b = (10, -5).
  const QPoint a = points[1] - points[0], gap = points[2] - points[1], b = points[3] - points[2];
  const int h = std::abs(points[4].y() - points[3].y());
  QImage image;
  if (c.a > 0.0f) {
    // The top face takes the plain colour and only the two side faces are shaded.
    const Color left = shade(c, _left_shade_value, _left_shade_option == 0);
    const Color right = shade(c, _right_shade_value, _right_shade_option == 0);
    image = generate_isometric_box(a, gap, b, h, c, left, right, _blend_edge_mode);
  }
  if (image.isNull()) {
    // A transparent colour or a box without area: abandoned, no step.
    _clear();
    return;
  }
  // These are the heights of the base's corners relative to the origin, which is the 0. For the
  // vectors a = (10, 5), gap = (4, 0) and b = (10, -5) the smallest is -5, so m is -6; with height
  // 8 and thickness 3 the image starts 14 + 1 = 15 rows above the origin.
  const int ys[] = {0, a.y(), (a + gap).y(), b.y(), (b + gap).y(), (a + b + gap).y()};
  const int m = *std::min_element(std::begin(ys), std::end(ys)) - 1;
  const QPoint top_left = _origin + QPoint(0, m - h) - QPoint(_thickness / 2, _thickness / 2);
  _engine.stamp_image(image, top_left);
  _clear();
}

// _origin and _last_pixel keep their old values, since the first press of the next box sets both.
void IsometricBoxTool::_clear() {
  _drawing = false;
  _control_pts.clear();
  _current_state = SIDE_A;
  _preview = QImage();
  measurement_text.clear();
  shape_tool::clear_preview();
}

void IsometricBoxTool::_update_preview() {
  Project* project = Tools::instance().project();
  // The text is cleared before the early return, so an old label cannot outlive its box.
  measurement_text.clear();
  if (!project || !_drawing) return;
  QList<QPoint> pixels;
  for (const QList<QPoint>& edge : _iso_box_outline(_outline_points())) pixels += edge;
  // Mirror copies are made in canvas coordinates, so this comes before the flip for a mirrored
  // view.
  QList<ShapeRaster::Span> spans = ShapeRaster::with_mirror_copies(
      ShapeRaster::to_spans(pixels), static_cast<const Mirroring&>(Tools::instance()), *project);
  if (const ViewTransform view = context().view; view.mirror) {
    // The preview is in view coordinates.
    const int w = view.width;
    // The ends swap so that x0 stays the smaller one: in a width of 64, the span 10 to 12 becomes
    // 51 to 53.
    for (ShapeRaster::Span& s : spans) s = {s.y, w - 1 - s.x1, w - 1 - s.x0};
  }
  _preview = ShapeRaster::preview_image(spans, project->size(), &_preview_position);
  if (_current_state == SIDE_GAP || _current_state == H) {
    const QPoint last = _control_pts.isEmpty() ? _origin : _control_pts.last();
    const int n = int(QLineF(_last_pixel, last).length());
    const QString label = _current_state == SIDE_GAP ? tr("Corner") : tr("Height");
    // The corner label counts both end pixels, so a distance of 4 shows as 5, while the height
    // shows the distance itself. Fractions are cut off first.
    const int shown = _current_state == SIDE_GAP ? n + 1 : n;
    measurement_text =
        QStringLiteral("%1: %2 px").arg(label, Numerals::localize_digits(QString::number(shown)));
  }
  shape_tool::show_preview(_preview, _preview_position);
}

void IsometricBoxTool::draw_indicator(QPainter& painter, double line_width, bool left) {
  // The outline starts at the footprint's top-left corner; half the thickness centres it on the
  // cursor, 2 pixels for a thickness of 5.
  shape_tool::paint_outline(painter, _indicator_lines, _cursor - QPoint(_thickness / 2, _thickness / 2), left,
                            line_width);
}

void IsometricBoxTool::draw_preview(QPainter& painter, double line_width) {
  if (!_drawing) return;
  painter.save();
  QPen pen(Qt::white);
  pen.setWidthF(line_width);
  painter.setPen(pen);
  painter.setBrush(Qt::NoBrush);
  QList<QPoint> placed{_origin};
  placed += _control_pts;
  for (const QPoint& p : placed) {
    // The half-pixel offset puts the marker at the centre of its pixel, and its circles and cross
    // stay within that pixel.
    const QPointF c = QPointF(shape_tool::to_view(p)) + QPointF(0.5, 0.5);
    painter.drawEllipse(c, 0.2, 0.2);
    painter.drawEllipse(c, 0.4, 0.4);
    painter.drawLine(c - QPointF(0, 0.5), c + QPointF(0, 0.5));
    painter.drawLine(c - QPointF(0.5, 0), c + QPointF(0.5, 0));
  }
  painter.restore();
}

void IsometricBoxTool::setup() {
  BaseTool::setup();
  _attach_measurement(true);
}

void IsometricBoxTool::leave_panel() {
  // Detached before the base class leaves the panel, in the reverse order of setup.
  _attach_measurement(false);
  BaseTool::leave_panel();
}

void IsometricBoxTool::_attach_measurement(bool attach) {
  // Dropping the old connection first means that repeated setups never leave two of them drawing
  // the label twice.
  if (_measurement_hook) disconnect(_measurement_hook);
  _measurement_hook = {};
  // The layer being left is repainted so that the label disappears from it.
  if (_measurements) _measurements->queue_redraw();
  _measurements = nullptr;
  Canvas* canvas = Tools::instance().canvas();
  if (!attach || !canvas || !canvas->measurements) return;
  _measurements = canvas->measurements;
  _measurement_hook =
      connect(_measurements.data(), &Measurements::drawing, this, &IsometricBoxTool::_draw_measurement);
}

void IsometricBoxTool::_draw_measurement(QPainter* painter, double apparent_width) {
  if (!painter || !_drawing || measurement_text.isEmpty()) return;
  QList<QPoint> placed{_origin};
  placed += _control_pts;
  const QPointF from = QPointF(shape_tool::to_view(placed.last())) + QPointF(0.5, 0.5);
  const QPointF to = QPointF(shape_tool::to_view(_last_pixel)) + QPointF(0.5, 0.5);
  const QLineF seg(from, to);
  // A unit vector at right angles to the segment: a segment to the right gives (0, 1), below it on
  // screen, and one straight up gives (1, 0), to its right. A segment without length gets a fixed
  // direction instead of a division by zero.
  const QPointF e = seg.length() > 0 ? QPointF(-seg.dy(), seg.dx()) / seg.length() : QPointF(0, -1);
  painter->save();
  // The layer's width is two screen pixels; the lines are one.
  QPen pen(Qt::white);
  pen.setWidthF(apparent_width / Measurements::WIDTH);
  painter->setPen(pen);
  painter->setBrush(Qt::NoBrush);
  // The dimension line runs two units beside the segment, and the two ticks reach from one unit
  // out to its ends.
  painter->drawLine(to + 2 * e, from + 2 * e);
  painter->drawLine(from + e, from + 2 * e);
  painter->drawLine(to + e, to + 2 * e);
  // The text stands upright on screen at its own size, whatever the camera's zoom and rotation.
  const QPointF at = painter->transform().map((from + to) / 2 + 5 * e);
  // The text position was mapped through the camera transform above; that has to happen before
  // this reset discards the transform.
  painter->resetTransform();
  if (_measurements) painter->setFont(_measurements->font);
  painter->drawText(at, measurement_text);
  painter->restore();
}
