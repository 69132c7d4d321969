/*
 * Builds a closed outline from separate clicks and commits it as a lasso stroke. The points in
 * _draw_points outlive each press and release: draw_start sets the first vertex, and each draw_end
 * adds the line to the release point. A release on the first vertex or a double click sets
 * _ready_to_apply, without which apply_selection does nothing. _clear returns to the idle state
 * after a commit, a cancel or a project switch.
 */
#include "Tools/SelectionTools/PolygonSelect.h"

#include <QElapsedTimer>
#include <QMouseEvent>
#include <QPainter>
#include <QtMath>

#include "Classes/Project.h"
#include "Platform/Geometry.h"
#include "Platform/ShortcutManager.h"
#include "Services/Global.h"
#include "UI/Canvas/Canvas.h"

PolygonSelect::PolygonSelect(QWidget* parent) : Lasso(parent) {
  setObjectName(QStringLiteral("PolygonSelect"));
  // The timer is static, so all instances share one time base that starts at the first call.
  clock = [] {
    static QElapsedTimer steady;
    if (!steady.isValid()) steady.start();
    return steady.elapsed();
  };
  // Vertices belong to the project they were clicked in, so an unfinished outline is dropped
  // before another project takes over.
  connect(&Global::instance(), &Global::project_about_to_switch, this, &PolygonSelect::_clear);
}

void PolygonSelect::cursor_move(QPoint pos, const ToolInput& input) {
  Lasso::cursor_move(pos, input);
  if (_move) return;
  pos = context().view.mirrored(pos);
  _polygon_last_position = pos;
  if (_ongoing_selection) _show_polygon_preview();
}

void PolygonSelect::input(QEvent* event) {
  if (_move) return;
  if (event->type() == QEvent::MouseButtonDblClick) {
    const auto* e = static_cast<QMouseEvent*>(event);
    // Reacts just to the mouse button this tool is assigned to, so the tool in the other slot
    // leaves this outline alone.
    const bool own_button = (button() == Tools::LEFT && e->button() == Qt::LeftButton) ||
                            (button() == Tools::RIGHT && e->button() == Qt::RightButton);
    if (own_button && !_draw_points.isEmpty()) {
      // The guard is set before the outline is closed and emptied, since a further press or
      // release of the same double click would otherwise begin a new polygon. A double click at
      // 1000 ms blocks until 1250; a click at 1250 counts again.
      _guard_end = clock() + DOUBLE_CLICK_GUARD_MS;
      _draw_points += Geometry::get_line_points(_draw_points.last(), _draw_points.first());
      _ready_to_apply = true;
      apply_selection(_draw_points.last());
    }
    return;
  }
  const ShortcutManager* m = Global::instance().shortcuts;
  if (m && _ongoing_selection && m->is_action_pressed(QStringLiteral("transformation_cancel"), event))
    _clear();
}

void PolygonSelect::draw_start(QPoint pos, const ToolInput& input) {
  if (double_click_guarded()) return;
  pos = snap_position(pos).toPoint();
  BaseSelectionTool::draw_start(pos, input);
  if (_move || _refused) return;
  // Later presses add nothing here; their vertex is added at release, so it can still be dragged
  // into place.
  if (_draw_points.isEmpty()) {
    _ongoing_selection = true;
    _draw_points.append(pos);
    _polygon_last_position = pos;
  }
}

void PolygonSelect::draw_move(QPoint pos, const ToolInput& input) {
  if (double_click_guarded()) return;
  BaseSelectionTool::draw_move(pos, input);
}

void PolygonSelect::draw_end(QPoint pos, const ToolInput& input) {
  if (double_click_guarded()) return;
  SelectionInterface* s = selection();
  if (s && s->arrow_key_move()) return;
  pos = snap_position(pos).toPoint();
  if (!_move && !_refused && !_draw_points.isEmpty()) {
    // Releasing the very first click where it was pressed leaves one point and doesn't close the
    // outline. A first press at (2, 2) released at (6, 2) already adds an edge.
    if (!(_draw_points.size() == 1 && _draw_points.first() == pos))
      _draw_points += Geometry::get_line_points(_draw_points.last(), pos);
    // Must be set before the base release below, because apply_selection returns at once without
    // it.
    if (pos == _draw_points.first() && _draw_points.size() > 1) _ready_to_apply = true;
  }
  BaseSelectionTool::draw_end(pos, input);
  if (_ongoing_selection) _show_polygon_preview();
}

// -1 means no double click has happened yet.
bool PolygonSelect::double_click_guarded() const { return _guard_end >= 0 && clock() < _guard_end; }

void PolygonSelect::cancel_tool() {
  BaseSelectionTool::cancel_tool();
  _clear();
}

void PolygonSelect::apply_selection(QPoint pos) {
  if (!_ready_to_apply) return;
  Lasso::apply_selection(pos);
  _clear();
}

void PolygonSelect::_clear() {
  _ongoing_selection = false;
  _draw_points.clear();
  _ready_to_apply = false;
  _show_canvas_preview(QImage());
}

void PolygonSelect::_show_polygon_preview() {
  if (!Tools::instance().canvas()) return;
  QImage image;
  if (!_draw_points.isEmpty()) {
    // The line to the cursor goes into a copy, so moving the mouse never alters the stored
    // outline. With no points the null image removes the preview.
    QList<QPoint> points = _draw_points;
    points += Geometry::get_line_points(_draw_points.last(), _polygon_last_position);
    image = _points_preview(points);
  }
  _show_canvas_preview(image);
}

void PolygonSelect::draw_preview(QPainter& painter, double line_width) {
  if (!_ongoing_selection || _move || _draw_points.size() < 2) return;
  // The ring appears just while the cursor is on the first vertex, to show that a release there
  // closes the polygon.
  if (_polygon_last_position != _draw_points.first()) return;
  // line_width is one screen pixel in canvas units: 10 screen pixels of radius.
  const double radius = 10.0 * line_width;
  draw_empty_circle(painter, QPointF(_draw_points.first()) + QPointF(0.5, 0.5), QPointF(radius, radius),
                    Qt::black, line_width);
}

void PolygonSelect::draw_empty_circle(QPainter& painter, QPointF center, QPointF radius, const QColor& color,
                                      double line_width) {
  painter.save();
  QPen pen(color);
  pen.setWidthF(line_width);
  painter.setPen(pen);
  QPointF previous = center + radius;
  // Turns the start offset in steps of one degree and joins the points; step 360 arrives back at
  // the start and closes the ring.
  for (int k = 1; k <= 360; ++k) {
    const double a = qDegreesToRadians(double(k));
    const QPointF next = center + QPointF(radius.x() * std::cos(a) - radius.y() * std::sin(a),
                                          radius.x() * std::sin(a) + radius.y() * std::cos(a));
    painter.drawLine(previous, next);
    previous = next;
  }
  painter.restore();
}
