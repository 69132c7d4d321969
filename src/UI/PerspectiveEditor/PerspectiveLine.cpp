/*
 * Draws one guide line of a vanishing point on the canvas and handles pointer input for it. A
 * tracker line (track_mouse) turns towards the pointer while it is over the image and passes
 * events to its point first, so that the point can be dragged. An ordinary line can be grabbed; it
 * then reports the new angle and length to its vanishing point instead of storing them itself.
 * initiate registers the line with the canvas for drawing and input and must come before either
 * can happen.
 */
#include "UI/PerspectiveEditor/PerspectiveLine.h"

#include <QMouseEvent>
#include <QPainter>
#include <QTabletEvent>
#include <cmath>

#include "Classes/Project.h"
#include "Platform/Geometry.h"
#include "Services/Global.h"
#include "UI/Canvas/Canvas.h"
#include "UI/Canvas/CanvasCamera.h"
#include "UI/PerspectiveEditor/PerspectiveEditor.h"
#include "UI/PerspectiveEditor/VanishingPoint.h"

namespace {

// The type is checked before the cast, as the cast is valid only for that event class. button()
// names the button that caused the event, so this suits presses and releases but not moves, where
// it is NoButton.
bool _is(QEvent* event, QEvent::Type mouse, QEvent::Type tablet) {
  if (event->type() == mouse) return static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton;
  if (event->type() == tablet) return static_cast<QTabletEvent*>(event)->button() == Qt::LeftButton;
  return false;
}

bool _is_pointer(QEvent* event) {
  switch (event->type()) {
    case QEvent::MouseMove:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::TabletMove:
    case QEvent::TabletPress:
    case QEvent::TabletRelease:
      return true;
    default:
      return false;
  }
}

// Angles run from 0 to 360 and grow clockwise on screen, because y points down: a target straight
// below gives 90, and one straight above gives -90, which becomes 270.
double _degrees_towards(QPointF from, QPointF to) {
  double d = std::atan2(to.y() - from.y(), to.x() - from.x()) * 180.0 / M_PI;
  if (d < 0) d += 360.0;
  return d;
}

// Each segment must have its end points on opposite sides of the other, judged by the sign of the
// cross product. Segments lying on the same straight line give zeros throughout and count as not
// crossing.
bool _segments_cross(QPointF a, QPointF b, QPointF c, QPointF d) {
  auto cross = [](QPointF o, QPointF p, QPointF q) {
    return (p.x() - o.x()) * (q.y() - o.y()) - (p.y() - o.y()) * (q.x() - o.x());
  };
  const double d1 = cross(c, d, a), d2 = cross(c, d, b), d3 = cross(a, b, c), d4 = cross(a, b, d);
  return ((d1 > 0) != (d2 > 0)) && ((d3 > 0) != (d4 > 0));
}

}  // namespace

PerspectiveLine::PerspectiveLine(VanishingPoint* point, QObject* parent)
    : CanvasOverlay(parent), vanishing_point(point) {}

PerspectiveLine::~PerspectiveLine() {
  // The canvas must not be left with a pointer owner that no longer exists.
  if (_canvas && _canvas->pointer_owner() == this) _canvas->release_pointer();
}

QVariantMap PerspectiveLine::serialize() const { return {{"angle", angle}, {"length", length}}; }

// A key that is missing, not a number or not finite leaves the current value alone, so partial
// data is accepted.
void PerspectiveLine::deserialize(const QVariantMap& data) {
  bool ok = false;
  const double a = data.value("angle").toDouble(&ok);
  if (data.contains("angle") && ok && std::isfinite(a)) angle = a;
  const double l = data.value("length").toDouble(&ok);
  if (data.contains("length") && ok && std::isfinite(l)) length = l;
}

void PerspectiveLine::initiate(const QVariantMap& data, Canvas* canvas) {
  _canvas = canvas;
  if (canvas) {
    canvas->add_overlay(CanvasOverlay::GUIDES, this);
    canvas->add_input_handler(this);
  }
  deserialize(data);
  refresh();
}

QPointF PerspectiveLine::start() const { return vanishing_point ? vanishing_point->position() : QPointF(); }

// A hidden line collapses to its start point. Otherwise angle 90 and length 100 put the end 100
// below the start.
QPointF PerspectiveLine::end() const {
  if (is_hidden) return start();
  const double r = angle * M_PI / 180.0;
  return start() + length * QPointF(std::cos(r), std::sin(r));
}

void PerspectiveLine::refresh() {
  if (vanishing_point) {
    QColor c = vanishing_point->color;
    if (track_mouse) c.setAlphaF(0.5f);
    color = c;
  }
  queue_redraw();
}

void PerspectiveLine::draw_perspective_line() {
  is_hidden = false;
  queue_redraw();
}

// Returns early when already hidden, so repeated pointer motion outside the image asks for no
// repaint. draw_perspective_line always asks, since the angle may have changed.
void PerspectiveLine::hide_perspective_line() {
  if (is_hidden) return;
  is_hidden = true;
  queue_redraw();
}

std::optional<QLineF> PerspectiveLine::clipped(const QLineF& line, const QRectF& rect) {
  return Geometry::clip_line(line, rect);
}

double PerspectiveLine::_zoom() const {
  Global& g = Global::instance();
  return g.camera ? std::max(1e-6, double(g.camera->zoom().x())) : 1.0;
}

// Inside the image the pointer is left to drawing, so lines can be grabbed there only when
// move_guides_on_canvas is set. For a 64 by 64 image, (10, 10) gives false and (-5, 10) gives
// true. Without a project there is no image to protect.
bool PerspectiveLine::_outside_image_or_free(QPointF point) const {
  Global& g = Global::instance();
  Project* project = g.current_project();
  if (g.move_guides_on_canvas || !project) return true;
  return !QRectF(QPointF(0, 0), QSizeF(project->size())).contains(point);
}

void PerspectiveLine::paint(QPainter& painter, const View& view) {
  if (is_hidden || !vanishing_point) return;
  const double zoom = std::max(1e-6, view.scale);
  // Lines reach far past the view; QPainter is handed only the visible part.
  const QRectF area = QRectF(view.visible).adjusted(-2, -2, 2, 2);
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing, true);
  if (const auto part = clipped(QLineF(start(), end()), area)) {
    QPen pen(color, LINE_WIDTH);
    pen.setCosmetic(true);
    painter.setPen(pen);
    painter.drawLine(*part);
  }
  painter.setPen(Qt::NoPen);
  painter.setBrush(color);
  // Radii are in canvas units, so dividing by the zoom keeps the circle the same size on screen;
  // the cosmetic pens do the same for line widths.
  if (area.contains(start())) painter.drawEllipse(start(), CIRCLE_RAD / zoom, CIRCLE_RAD / zoom);
  if (!track_mouse) {
    // The same radius as the grab distance in input, so the rings show where a press would take
    // hold; change both together.
    const double r = 2 * CIRCLE_RAD / zoom;
    const bool near_start = QLineF(_mouse, start()).length() < r;
    const bool near_end = QLineF(_mouse, end()).length() < r;
    const bool grabbed = has_focus && _button_held;
    // has_focus keeps the rings visible when a drag that began outside the image moves over it.
    if ((near_start || near_end || grabbed) && (_outside_image_or_free(_mouse) || has_focus)) {
      QPen ring(color, 1.0);
      ring.setCosmetic(true);
      painter.setPen(ring);
      painter.setBrush(Qt::NoBrush);
      painter.drawEllipse(start(), r, r);
      if (near_end || grabbed) painter.drawEllipse(end(), r, r);
    }
  }
  painter.restore();
}

bool PerspectiveLine::input(QEvent* event, QPointF pos) {
  if (!vanishing_point) return false;
  Global& g = Global::instance();
  Project* project = g.current_project();
  _mouse = pos;
  if (track_mouse) {
    // The point's own dragging rides on its tracker line.
    if (vanishing_point->point_input(event, pos)) return true;
    if (!_is_pointer(event)) return false;
    // can_draw or the panel's toggle can switch the tracker off; it is then hidden at the next
    // pointer event, not at once.
    const bool off = !g.can_draw || (vanishing_point->perspective_editor &&
                                     vanishing_point->perspective_editor->tracker_disabled);
    if (off || !project) {
      hide_perspective_line();
      return false;
    }
    // Repainted only when it turns or shows: pointer motion outside the image costs nothing.
    QColor c = vanishing_point->color;
    c.setAlphaF(0.5f);
    color = c;
    if (QRectF(QPointF(0, 0), QSizeF(project->size())).contains(pos)) {
      const double towards = _degrees_towards(start(), pos);
      if (is_hidden || towards != angle) {
        angle = towards;
        draw_perspective_line();
      }
    } else {
      hide_perspective_line();
    }
    // The tracker only follows the pointer, so the event is not consumed and stays available to
    // others.
    return false;
  }
  if (!_is_pointer(event)) return false;
  const double r = 2 * CIRCLE_RAD / _zoom();
  if (_is(event, QEvent::MouseButtonPress, QEvent::TabletPress) && g.can_draw) {
    // d is the unit normal of the line. A probe of r to either side of the pointer along d crosses
    // the line if the press is close enough: for a line from (0, 0) to (100, 0) and r = 10, a
    // press at (50, 6) hits and one at (50, 12) misses. With zero length d stays zero and only the
    // end test can hit.
    QPointF d(-(end() - start()).y(), (end() - start()).x());
    const double n = std::hypot(d.x(), d.y());
    if (n > 0) d /= n;
    const bool near_end = QLineF(pos, end()).length() < r;
    const bool hit = near_end || _segments_cross(pos - d * r, pos + d * r, start(), end());
    if (hit && _outside_image_or_free(pos)) {
      has_focus = true;
      _button_held = true;
      // Grabbing near the end changes both angle and length; grabbing elsewhere along the line
      // only turns it.
      change_length = near_end;
      if (_canvas) _canvas->take_pointer(this);
      queue_redraw();
      return true;
    }
    return false;
  }
  // Releases are left out here, so they never change the line; pointer_released clears the drag
  // state.
  if (has_focus && _button_held && event->type() != QEvent::MouseButtonRelease &&
      event->type() != QEvent::TabletRelease) {
    // Dragging to 30 right of and 40 below the start gives about 53.13 degrees and, when grabbed
    // at the end, length 50.
    vanishing_point->angle_changed(_degrees_towards(start(), pos), line_button);
    if (change_length) vanishing_point->length_changed(QLineF(start(), pos).length(), line_button);
    return true;
  }
  // Only the rings change with the pointer.
  const bool rings = QLineF(pos, start()).length() < r || QLineF(pos, end()).length() < r;
  // _rings remembers the last state, so a repaint is requested only when the pointer enters or
  // leaves the ring areas.
  if (rings != _rings) {
    _rings = rings;
    queue_redraw();
  }
  return false;
}

void PerspectiveLine::pointer_released() {
  if (track_mouse) {
    // A tracker line holds no drag of its own; the drag belongs to the point, which has to be told
    // that it ended.
    if (vanishing_point) vanishing_point->point_released();
    return;
  }
  has_focus = false;
  _button_held = false;
  change_length = false;
  queue_redraw();
}
