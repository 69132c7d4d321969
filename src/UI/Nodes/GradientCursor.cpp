/*
 * Draws a draggable stop and turns mouse and colour-drop events into signals that carry the stop
 * itself, so one set of slots can serve many stops. The real position is stored beside the
 * whole-pixel widget position, and the offset is computed from the stored one. A setter changes
 * state and at most repaints or moves the widget; it emits nothing, so the owner must act on the
 * signals.
 */
#include "UI/Nodes/GradientCursor.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

GradientCursor::GradientCursor(QWidget* strip, Shape shape) : QWidget(strip), _shape(shape) {
  setObjectName(QStringLiteral("GradientCursor"));
  setAcceptDrops(shape == MARKER);
  if (shape == HOUSE) {
    setGeometry(0, 15, WIDTH, 15);
  } else {
    resize(WIDTH, strip ? std::max(strip->height(), 1) : 1);
  }
}

void GradientCursor::set_color(const Color& color) {
  _color = color;
  update();
}

void GradientCursor::set_active(bool active) {
  _active = active;
  update();
}

// The widget sits at the rounded-down pixel while _x keeps the fraction: 66.6 draws at 66 but
// still reads back as 66.6.
void GradientCursor::set_x_position(double x) {
  _x = x;
  move(int(std::floor(x)), y());
}

// On a strip 210 wide the track is 200, so x = 50 gives 0.25. Without a parent, or on a strip no
// wider than the stop, the result is 0 instead of a division by zero.
double GradientCursor::get_cursor_offset() const {
  const int track = parentWidget() ? parentWidget()->width() - WIDTH : 0;
  return track > 0 ? _x / track : 0.0;
}

QColor GradientCursor::outline_color() const {
  const float measure = _shape == HOUSE ? _color.v() : _color.get_luminance();
  return measure > 0.5f ? Qt::black : Qt::white;
}

void GradientCursor::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  Color opaque = _color;
  opaque.a = 1.0f;
  const QColor outline = outline_color();
  QPolygonF shape;
  if (_shape == HOUSE) {
    shape << QPointF(0, 5) << QPointF(5, 0) << QPointF(10, 5) << QPointF(10, 15) << QPointF(0, 15);
  } else {
    const double h = height();
    shape << QPointF(0, 3 * h / 4) << QPointF(5, h / 2) << QPointF(10, 3 * h / 4) << QPointF(10, h)
          << QPointF(0, h);
    QPen dashed(outline, 1, Qt::DashLine);
    p.setPen(dashed);
    p.drawLine(QPointF(5, 0), QPointF(5, h / 2));
  }
  // Inset by half a pixel so the outline stays inside the widget.
  QTransform inset =
      QTransform::fromTranslate(0.5, 0.5).scale((width() - 1.0) / width(), (height() - 1.0) / height());
  const QPolygonF drawn = inset.map(shape);
  p.setPen(QPen(outline, 1));
  p.setBrush(opaque.to_qcolor());
  p.drawPolygon(drawn);
  // The first three points form the marker's roof, so only that triangle is filled to show the
  // active stop.
  if (_active && _shape == MARKER) {
    p.setBrush(outline);
    p.drawPolygon(QPolygonF({drawn[0], drawn[1], drawn[2]}));
  }
}

// Accepting the press keeps it from reaching the strip underneath, where a left press would add
// another stop.
void GradientCursor::mousePressEvent(QMouseEvent* event) {
  emit pressed(this, event->button(), event->modifiers());
  event->accept();
}

void GradientCursor::mouseMoveEvent(QMouseEvent* event) {
  if (!(event->buttons() & Qt::LeftButton)) return;
  // The stop moves under the pointer during a drag, so its own coordinates would shift with it;
  // the parent's stay put.
  emit dragged(this, mapToParent(event->position()).x(), event->modifiers());
}

void GradientCursor::mouseReleaseEvent(QMouseEvent* event) { emit released(this, event->button()); }

void GradientCursor::mouseDoubleClickEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) emit double_clicked(this, event->globalPosition().toPoint());
}

void GradientCursor::dragEnterEvent(QDragEnterEvent* event) {
  if (event->mimeData()->hasColor()) event->acceptProposedAction();
}

void GradientCursor::dropEvent(QDropEvent* event) {
  const QColor c = qvariant_cast<QColor>(event->mimeData()->colorData());
  // Data that converts to no valid colour is ignored and the proposed action stays unaccepted.
  if (!c.isValid()) return;
  event->acceptProposedAction();
  emit color_dropped(this, Color::from_qcolor(c));
}
