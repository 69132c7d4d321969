#include "UI/Canvas/MouseGuide.h"

#include <QEvent>
#include <cmath>

#include "Classes/Project.h"
#include "Services/Global.h"
#include "UI/Canvas/Canvas.h"
#include "UI/Canvas/Guide.h"

MouseGuide::MouseGuide(Canvas* canvas, int type_, QObject* parent)
    : CanvasOverlay(parent), type(type_), _canvas(canvas) {
  setObjectName(type == HORIZONTAL ? QStringLiteral("HorizontalMouseGuide")
                                   : QStringLiteral("VerticalMouseGuide"));
  // Taken once when made.
  default_color = Global::instance().guide_color.lerp(Color(0.2f, 0.92f, 0.2f, 1.0f), 0.6f).to_qcolor();
  if (type == HORIZONTAL) {
    points = {QPointF(-EXTENT, 0), QPointF(EXTENT, 0)};
  } else {
    points = {QPointF(0, EXTENT), QPointF(0, -EXTENT)};
  }
}

QRectF MouseGuide::_strip() const {
  if (!shown) return QRectF();
  return QRectF(points[0], points[1]).normalized();
}

void MouseGuide::_set(bool now_shown, QPointF at) {
  const QRectF before = _strip();
  if (now_shown) {
    if (type == HORIZONTAL) {
      points[0].setY(at.y());
      points[1].setY(at.y());
    } else {
      points[0].setX(at.x());
      points[1].setX(at.x());
    }
  }
  shown = now_shown;
  const QRectF after = _strip();
  if (before == after || !_canvas) return;
  if (!before.isNull()) _canvas->queue_overlay_strip(before, true);
  if (!after.isNull()) _canvas->queue_overlay_strip(after, true);
}

bool MouseGuide::input(QEvent* event, QPointF canvas_position) {
  const Global& g = Global::instance();
  if (!g.show_mouse_guides || !g.can_draw) {
    _set(false, QPointF());
    return false;
  }
  const QEvent::Type t = event->type();
  if (t != QEvent::MouseMove && t != QEvent::TabletMove) {
    // Shown again where it was, unless the pointer had left the canvas.
    if (!shown && !_outside) _set(true, points[0]);
    return false;
  }
  const QPointF at(std::round(canvas_position.x() * 2) / 2, std::round(canvas_position.y() * 2) / 2);
  const Project* project = g.current_project();
  const QSize size = project ? project->size() : QSize();
  const bool inside = at.x() >= 0 && at.x() < size.width() && at.y() >= 0 && at.y() < size.height();
  _outside = !inside;
  _set(inside, at);
  return false;
}

void MouseGuide::paint(QPainter& painter, const View& view) {
  if (!shown || !Global::instance().show_mouse_guides || points.size() < 2) return;
  Guide::stroke_line(painter, view, QLineF(points[0], points[1]), default_color, width, true);
}
