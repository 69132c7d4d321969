/*
 * Draws a round tangent handle and forwards its drags and double clicks to the owning point
 * handle. It does not pick its own place during a drag: drag_tangent works out the new offset and
 * hands it back through set_relative_position. follow_point then places the widget, and the point
 * calls it as well whenever it moves.
 */
#include "UI/Nodes/CurveEditTangentPoint.h"

#include <QMouseEvent>
#include <QPainter>

#include "UI/Nodes/CurveEditControlPoint.h"

CurveEditTangentPoint::CurveEditTangentPoint(CurveEditControlPoint* point, bool is_left, QWidget* area)
    : QWidget(area), _point(point), _is_left(is_left) {
  setObjectName(is_left ? QStringLiteral("LeftSlope") : QStringLiteral("RightSlope"));
  setMinimumSize(8, 8);
  resize(8, 8);
  // Turns the default 30 into -30. set_distance stores its value as given, so a caller must pass a
  // negative distance for a left handle.
  if (_is_left) _distance = -_distance;
}

void CurveEditTangentPoint::set_relative_position(const QPointF& relative) {
  _relative = relative;
  follow_point();
}

void CurveEditTangentPoint::follow_point() {
  const QPointF p = _point->position() + _relative;
  // Only the widget's place is rounded; _relative keeps the exact offset from which slopes are
  // computed.
  move(qRound(p.x()), qRound(p.y()));
}

void CurveEditTangentPoint::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(_point->foreground_color());
  p.drawEllipse(QPointF(3, 3), 3, 3);
}

void CurveEditTangentPoint::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) _moving = true;
  event->accept();
}

void CurveEditTangentPoint::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) _moving = false;
  event->accept();
}

void CurveEditTangentPoint::mouseMoveEvent(QMouseEvent* event) {
  if (!_moving || !(event->buttons() & Qt::LeftButton)) return;
  // mapToParent gives drawing area coordinates, the same space as the point's position. Holding
  // Ctrl mirrors the opposite tangent.
  const QPointF pointer = mapToParent(event->position());
  _point->drag_tangent(this, pointer - _point->position(), event->modifiers() & Qt::ControlModifier);
}

void CurveEditTangentPoint::mouseDoubleClickEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  // Emits the point's signal rather than one of its own, because aiming the tangent needs the
  // neighbouring points, which CurveEdit holds.
  emit _point->tangent_double_clicked(_point->index(), _is_left, event->modifiers() & Qt::ControlModifier);
}
