/*
 * Turns mouse input on one curve point into a limited position and reports it through signals,
 * leaving changes to the curve to the receiver. The point handle and its two tangent handles are
 * siblings in the drawing area, so set_position has to carry the tangents along. initialize
 * converts curve values to pixels, and drags then work purely in pixels within the limits from
 * set_constraint. Tangent handles pass their drags to drag_tangent, which ends in the same moved
 * signal as a drag of the point.
 */
#include "UI/Nodes/CurveEditControlPoint.h"

#include <QMouseEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>

#include "Platform/Curve.h"
#include "UI/Nodes/CurveEditTangentPoint.h"

CurveEditControlPoint::CurveEditControlPoint(QWidget* area) : QWidget(area) {
  setObjectName(QStringLiteral("CurveEditControlPoint"));
  setMinimumSize(8, 8);
  resize(8, 8);
  setCursor(Qt::PointingHandCursor);
  _left_slope = new CurveEditTangentPoint(this, true, area);
  _right_slope = new CurveEditTangentPoint(this, false, area);
}

CurveEditControlPoint::~CurveEditControlPoint() {
  // The tangent handles are widgets of the drawing area; they go with their point.
  delete _left_slope;
  delete _right_slope;
}

QSizeF CurveEditControlPoint::_area_size() const {
  const QSize s = parentWidget() ? parentWidget()->size() : QSize();
  return s.isEmpty() ? QSizeF(1, 1) : QSizeF(s);
}

QColor CurveEditControlPoint::foreground_color() const { return palette().color(QPalette::WindowText); }

void CurveEditControlPoint::set_position(const QPointF& top_left) {
  // Must be stored before the follow_point calls, which read it. Keeping the unrounded value also
  // stops rounding errors from adding up over a drag.
  _position = top_left;
  move(qRound(top_left.x()), qRound(top_left.y()));
  _left_slope->follow_point();
  _right_slope->follow_point();
}

void CurveEditControlPoint::initialize(const std::shared_ptr<Curve>& curve, int index) {
  _index = index;
  if (!curve || index < 0 || index >= curve->get_point_count()) return;
  const QSizeF size = _area_size();
  const QPointF pos = curve->get_point_position(index);
  set_position(QPointF(pos.x() * size.width(), (1.0 - pos.y()) * size.height()) - OFFSET);
  for (CurveEditTangentPoint* t : {_left_slope, _right_slope}) {
    const double tangent =
        t->is_left() ? curve->get_point_left_tangent(index) : curve->get_point_right_tangent(index);
    if (!std::isfinite(tangent)) {
      // A tangent without a finite slope has no direction to show, so its handle rests on the
      // point.
      t->set_relative_position(QPointF());
      continue;
    }
    // The slope is scaled to pixels before its length is normalised. In a 200 x 100 area, tangent
    // 1 gives (200, -100); at distance 30 the right handle sits near (26.8, -13.4), and the left
    // one, with -30, near (-26.8, 13.4).
    QPointF dir(size.width(), -size.height() * tangent);
    const double len = std::hypot(dir.x(), dir.y());
    t->set_relative_position(len > 0 ? dir / len * t->distance() : QPointF());
  }
}

void CurveEditControlPoint::set_control_point_visibility(bool left, bool visible) {
  slope(left)->setVisible(visible);
}

void CurveEditControlPoint::set_constraint(double min_x, double max_x, double min_y, double max_y) {
  _min_x = min_x;
  _max_x = max_x;
  _min_y = min_y;
  _max_y = max_y;
}

void CurveEditControlPoint::update_tangents() {
  if (parentWidget()) parentWidget()->update();
  // The curve and tangent lines are painted by the area's parent, so that widget is repainted too.
  if (parentWidget() && parentWidget()->parentWidget()) parentWidget()->parentWidget()->update();
  emit moved(_index);
}

void CurveEditControlPoint::drag_tangent(CurveEditTangentPoint* tangent, QPointF vector, bool mirror) {
  // The vector is turned to point right, and the signed distance then picks the side. A left
  // handle dragged to (-30, 40) becomes (30, -40), and scaling to -30 gives (-18, 24).
  if (vector.x() < 0) vector = -vector;
  const double len = std::hypot(vector.x(), vector.y());
  const QPointF rel = len > 0 ? vector / len * tangent->distance() : QPointF();
  tangent->set_relative_position(rel);
  if (mirror) slope(!tangent->is_left())->set_relative_position(-rel);
  update_tangents();
}

void CurveEditControlPoint::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(QRect(0, 0, 7, 7), foreground_color());
}

void CurveEditControlPoint::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) {
    _moving = true;
    _last_global = event->globalPosition();
  } else if (event->button() == Qt::RightButton) {
    // A receiver may replace the handles during this signal. CurveEdit deletes them later, so this
    // object is still valid when the handler goes on.
    emit removed(_index);
  }
  event->accept();
}

void CurveEditControlPoint::mouseMoveEvent(QMouseEvent* event) {
  if (!_moving || !(event->buttons() & Qt::LeftButton)) return;
  // Global positions are used because local ones shift as the widget moves under the pointer.
  const QPointF delta = event->globalPosition() - _last_global;
  _last_global = event->globalPosition();
  QPointF p = _position + delta;
  // std::clamp requires low <= high. Neighbours at 100 and 101 give limits 98 and 97, and std::max
  // then pins the handle at 98.
  p.setX(std::clamp(p.x(), _min_x, std::max(_min_x, _max_x)));
  p.setY(std::clamp(p.y(), _min_y, std::max(_min_y, _max_y)));
  set_position(p);
  emit moved(_index);
}

void CurveEditControlPoint::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton || !_moving) return;
  _moving = false;
  emit released(_index);
}
