#include "UI/Canvas/MouseGuide.h"

#include <QEvent>
#include <QPaintDevice>
#include <QPainter>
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

void MouseGuide::paint_direct(QPainter& painter, const View& view) {
  if (!shown || !Global::instance().show_mouse_guides || points.size() < 2) return;
  Guide::stroke_line(painter, view, QLineF(points[0], points[1]), default_color, width, true);
}

const QImage& MouseGuide::_strip_image(int length, const QLineF& v, double across, int thickness) {
  const double anchor = type == HORIZONTAL ? v.x1() : v.y1();
  const QRgb rgba = default_color.rgba();
  for (int i = 0; i < _strips.size(); ++i) {
    const Strip& s = _strips[i];
    if (s.length == length && s.anchor == anchor && s.across == across && s.width == width &&
        s.color == rgba && s.image.height() == (type == HORIZONTAL ? thickness : length)) {
      if (i != 0) _strips.move(i, 0);
      return _strips[0].image;
    }
  }
  Strip s{length, anchor, across, width, rgba, QImage()};
  const bool flat = type == HORIZONTAL;
  s.image = QImage(flat ? length : thickness, flat ? thickness : length, QImage::Format_ARGB32_Premultiplied);
  s.image.fill(Qt::transparent);
  {
    // The same laying as on the view, on a line moved by whole pixels across itself only: the
    // dots along it keep their exact coordinates, and whole-pixel moves rasterise alike.
    QPainter p(&s.image);
    View local;
    local.viewport = s.image.rect();
    local.view_rect = local.viewport;
    const QLineF line = flat ? QLineF(v.x1(), across, v.x2(), across) : QLineF(across, v.y1(), across, v.y2());
    Guide::stroke_line(p, local, line, default_color, width, true);
  }
  _strips.prepend(std::move(s));
  while (_strips.size() > 4) _strips.removeLast();
  return _strips[0].image;
}

void MouseGuide::paint(QPainter& painter, const View& view) {
  if (!shown || !Global::instance().show_mouse_guides || points.size() < 2) return;
  const QTransform& t = view.canvas_to_view;
  const QLineF v(t.map(points[0]), t.map(points[1]));
  const bool flat = type == HORIZONTAL;
  const bool along_axis = flat ? v.dy() == 0 && v.dx() != 0 : v.dx() == 0 && v.dy() != 0;
  const qreal dpr = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
  if (!along_axis || default_color.alpha() != 255 || dpr != 1.0 || view.viewport.isEmpty() ||
      view.viewport.topLeft() != QPoint(0, 0) || !std::isfinite(width) || width <= 0 || width > 64) {
    paint_direct(painter, view);
    return;
  }
  // The line as the direct path lays it: from its first mapped end, across the view.
  const double c = flat ? v.y1() : v.x1();
  const int thickness = int(std::ceil(width)) + 4;
  const double first = std::floor(c - width / 2) - 2;
  if (!std::isfinite(first) || std::abs(first) > 1e6) return;
  const int at = int(first);
  const int length = flat ? view.viewport.width() : view.viewport.height();
  const QRect strip = flat ? QRect(0, at, length, thickness) : QRect(at, 0, thickness, length);
  const QRect painted = (view.view_rect.isEmpty() ? view.viewport : view.view_rect) & strip;
  if (painted.isEmpty()) return;
  // The direct path's dots run from the far end; reversed ends lay the same squares.
  const double from = flat ? std::min(v.x1(), v.x2()) : std::min(v.y1(), v.y2());
  const double to = flat ? std::max(v.x1(), v.x2()) : std::max(v.y1(), v.y2());
  if (from > -width - 2 || to < length + width + 2) {
    // An end inside the view (never for these lines, kept exact anyway).
    paint_direct(painter, view);
    return;
  }
  const QImage& image = _strip_image(length, v, c - at, thickness);
  painter.save();
  painter.resetTransform();
  const QPoint origin = strip.topLeft();
  auto copy = [&](const QRect& r) {
    const QRect part = r & painted;
    if (!part.isEmpty()) painter.drawImage(part.topLeft(), image, part.translated(-origin));
  };
  if (view.region.isEmpty()) {
    copy(painted);
  } else {
    // The pieces lie inside the repainted rectangles, which are the painter's clip: copied
    // without it, so that a tall piece is one plain blit rather than a clipped span per row.
    painter.setClipping(false);
    for (const QRect& r : view.region) copy(r);
  }
  painter.restore();
}
