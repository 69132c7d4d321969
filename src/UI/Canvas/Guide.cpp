/*
 * Draws, drags and removes straight lines laid over the canvas. ready() ties a guide to a canvas
 * and to its project's list; pointer events then reach _handle() through input() or, for a drag
 * that began on a ruler, through force_input(). While has_focus is set the drag moves the points,
 * and _drag_ended() either keeps the guide and updates the project's records or removes it.
 * _changed() queues repaints of the old and new areas, and paint() cuts the line in view pixels
 * before stroking it. Drawing with the tools is held off during a drag and given back at its end.
 */
#include "UI/Canvas/Guide.h"

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPalette>
#include <QPen>
#include <QTabletEvent>
#include <QVector>
#include <algorithm>
#include <cmath>

#include "Platform/Geometry.h"
#include "Classes/Project.h"
#include "Platform/FrameScheduler.h"
#include "Platform/Numerals.h"
#include "Services/Global.h"
#include "UI/Canvas/Canvas.h"
#include "UI/Canvas/CanvasCamera.h"
#include "UI/Canvas/GuideLayer.h"

namespace {

double round_half(double v) { return std::round(v * 2.0) / 2.0; }

// The primary pointer button: pressed by this event, held during it, released by it.
struct LeftButton {
  bool pressed = false, held = false, released = false;
};

// A double click counts as a press, so a quick second press still grabs. On a release, buttons()
// no longer holds the released button, so `held` is false and the guide stays where the last press
// or move put it.
LeftButton left_button(const QEvent* event) {
  LeftButton b;
  switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseMove: {
      const auto* e = static_cast<const QMouseEvent*>(event);
      b.pressed = event->type() != QEvent::MouseButtonRelease && event->type() != QEvent::MouseMove &&
                  e->button() == Qt::LeftButton;
      b.released = event->type() == QEvent::MouseButtonRelease && e->button() == Qt::LeftButton;
      b.held = (e->buttons() & Qt::LeftButton) || b.pressed;
      break;
    }
    case QEvent::TabletPress:
    case QEvent::TabletRelease:
    case QEvent::TabletMove: {
      const auto* e = static_cast<const QTabletEvent*>(event);
      b.pressed = event->type() == QEvent::TabletPress && e->button() == Qt::LeftButton;
      b.released = event->type() == QEvent::TabletRelease && e->button() == Qt::LeftButton;
      b.held = (e->buttons() & Qt::LeftButton) || b.pressed;
      break;
    }
    default:
      break;
  }
  return b;
}

constexpr double kDiagonal = 0.70710677;

// Qt does not accept a pixel size of zero or less, hence the floor of 1.
QFont label_font(const QFont& font) {
  QFont f = font;
  f.setPixelSize(std::max(1, Global::instance().font_size));
  return f;
}

}  // namespace

Guide::Guide(QObject* parent) : CanvasOverlay(parent) {
  setObjectName(QStringLiteral("Guide"));
  project = Global::instance().current_project();
  font = Global::instance().theme_font;
  // Hidden until made ready in the current project.
  set_visible(false);
}

// A guide destroyed in mid-drag while it owns the canvas pointer must give drawing back, since no
// release will reach it any more.
Guide::~Guide() {
  if (has_focus && _canvas() && _canvas()->pointer_owner() == this) Global::instance().can_draw = true;
}

Canvas* Guide::_canvas() const { return _canvas_ptr.data(); }

void Guide::add_point(QPointF point) {
  points.append(point);
  _changed();
}

// The type, project, points and has_focus must be set before this call, because registration,
// fading and the recorded state are worked out from them here. The unique connections and the
// contains() test keep a repeated call from registering the guide twice with the signals or the
// project.
void Guide::ready(Canvas* canvas) {
  _canvas_ptr = canvas;
  Global& g = Global::instance();
  if (canvas) setParent(canvas);
  connect(&g, &Global::project_switched, this, &Guide::_project_switched, Qt::UniqueConnection);
  connect(&g, &Global::guide_color_changed, this, &Guide::set_color, Qt::UniqueConnection);
  set_color(g.guide_color);
  if (project && !project->guides.contains(this)) project->guides.append(this);
  if (canvas) {
    canvas->add_overlay(CanvasOverlay::GUIDES, this);
    canvas->add_input_handler(this);
  }
  // A guide born dragged (from a ruler) keeps the tools off until its release. Its drag goes to
  // the ruler, not the canvas, and a crossing of two such guides moves both at once.
  if (has_focus) g.can_draw = false;
  // A guide that arrives unfocused came from the records or needs no first landing; a focused one
  // has yet to land, so _drag_ended() must record it even if it never moved.
  _recorded = !has_focus;
  _grab_points = points;
  _alpha = _outside_canvas() ? 0.5 : 1.0;
  _project_switched();
}

void Guide::set_color(const Color& color) {
  default_color = color.to_qcolor();
  if (is_shown()) queue_redraw();
}

QColor Guide::_line_color() const {
  QColor c = default_color;
  c.setAlphaF(float(c.alphaF() * _alpha));
  return c;
}

QPointF Guide::get_direction() const {
  if (points.size() < 2) return QPointF();
  const QPointF d = points[1] - points[0];
  const double len = std::hypot(d.x(), d.y());
  return len > 0 ? d / len : QPointF();
}

// Projects `pos` onto the segment and clamps the result to its ends, so beyond an end the distance
// is taken to that end point. For a line along y = 10 and a pointer at (5, 13), the nearest point
// is (5, 10) and the distance 3 is within the default 4.
bool Guide::is_pos_over_line(QPointF pos, double thickness) const {
  if (points.size() < 2) return false;
  const QPointF a = points[0], b = points[1];
  const QPointF ab = b - a;
  const double len2 = QPointF::dotProduct(ab, ab);
  QPointF nearest = a;
  if (len2 > 0) nearest = a + ab * std::clamp(QPointF::dotProduct(pos - a, ab) / len2, 0.0, 1.0);
  return std::hypot(pos.x() - nearest.x(), pos.y() - nearest.y()) <= thickness;
}

void Guide::_project_switched() {
  Project* current = Global::instance().current_project();
  const bool mine = current && project == current && current->guides.contains(this);
  if (mine == is_visible()) return;
  // Visibility changes before _changed() runs, because _area() is empty for a hidden guide; the
  // old area then differs from it and gets repainted.
  set_visible(mine);
  _changed();
}

// Both borders count as inside: with a height of 64, a horizontal guide at 0 or 64 stays, and one
// at 64.5 is outside. The answer decides both the fading and whether a drop removes the guide.
bool Guide::_outside_canvas() const {
  if (points.isEmpty() || !project) return false;
  const QSize size = project->size();
  if (type == HORIZONTAL) return points[0].y() < 0 || points[0].y() > size.height();
  return points[0].x() < 0 || points[0].x() > size.width();
}

bool Guide::is_shown() const { return is_visible() && project && Global::instance().show_guides; }

void Guide::set_visible_property(bool) {
  // The value follows the rule (the project and the View flags); a setter only asks for it
  // to be applied again.
  _project_switched();
  _changed();
}

QVariantList Guide::points_property() const {
  QVariantList out;
  for (const QPointF& p : points) out.append(p);
  return out;
}

QString Guide::label_text() const {
  if (!has_focus) return QString();
  // Rounded as the drag rounds the points, so for horizontal and vertical guides the number
  // matches where the line stands.
  const double v = round_half(type == HORIZONTAL ? mouse_pos.y() : mouse_pos.x());
  return Numerals::localize_digits(QString::number(v)) + QStringLiteral("px");
}

void Guide::force_input(QEvent* event, QPointF canvas_position) { input(event, canvas_position); }

bool Guide::input(QEvent* event, QPointF canvas_position) {
  if (!is_shown()) return false;
  return _handle(event, canvas_position);
}

// The steps are separate tests, not alternatives: a press that grabs the guide also counts as
// held, so the same event already moves it to the pointer. mouse_pos is stored even when the event
// is not used, as label_text() reads it.
bool Guide::_handle(QEvent* event, QPointF canvas_position) {
  Global& g = Global::instance();
  mouse_pos = canvas_position;
  const LeftButton button = left_button(event);
  bool used = false;
  if (button.pressed && !has_focus && g.can_draw && is_pos_over_line(mouse_pos) && project) {
    // Cut toward zero, so -0.5 still counts as column 0.
    const QPoint pixel(int(std::trunc(mouse_pos.x())), int(std::trunc(mouse_pos.y())));
    const bool outside = !QRect(QPoint(0, 0), project->size()).contains(pixel);
    // Over the canvas a grab competes with the tools, so it needs the preference; beyond the
    // canvas edge it is open to any shown guide.
    if (outside || g.move_guides_on_canvas) {
      has_focus = true;
      _grab_points = points;
      // _drag_ended() mirrors this choice: an owned pointer is released, otherwise can_draw is set
      // back directly.
      if (_canvas()) {
        _canvas()->take_pointer(this);
      } else {
        g.can_draw = false;
      }
      used = true;
    }
  }
  if (has_focus && button.held && points.size() >= 2) {
    switch (type) {
      case HORIZONTAL:
        points[0].setY(round_half(mouse_pos.y()));
        points[1].setY(points[0].y());
        break;
      case VERTICAL:
        points[0].setX(round_half(mouse_pos.x()));
        points[1].setX(points[0].x());
        break;
      case XY:
      case X_MINUS_Y: {
        // n is the line's normal and c its snapped distance from the origin along n. For XY and a
        // pointer at (10, 4), the product is about 9.9, which snaps to 10, so the line is centred
        // near (7.07, 7.07).
        const QPointF n = type == XY ? QPointF(kDiagonal, kDiagonal) : QPointF(-kDiagonal, kDiagonal);
        const double c = round_half(QPointF::dotProduct(n, mouse_pos));
        // Swapping the sign of one part of n gives a direction at right angles to it for both
        // diagonals. It is scaled to length one because kDiagonal is rounded, so that repeated
        // drags do not change the guide's length.
        QPointF d(n.x(), -n.y());
        d /= std::hypot(d.x(), d.y());
        const QPointF half = (points[1] - points[0]) / 2;
        const double length = std::hypot(half.x(), half.y());
        points[0] = n * c - d * length;
        points[1] = n * c + d * length;
        break;
      }
    }
    // Fading while still dragged shows that a release here would remove the guide.
    _alpha = _outside_canvas() ? 0.5 : 1.0;
    _changed();
    used = true;
  }
  if (has_focus && button.released) {
    _drag_ended();
    used = true;
  }
  return used;
}

void Guide::pointer_released() {
  // The press ended some other way (focus loss, a switch): the drag ends where it stands.
  if (has_focus) _drag_ended();
}

void Guide::_drag_ended() {
  Global& g = Global::instance();
  // Cleared before the pointer is released, so a pointer_released() that comes in from then on
  // finds no drag to end a second time.
  has_focus = false;
  if (_canvas() && _canvas()->pointer_owner() == this) {
    _canvas()->release_pointer();
  } else {
    g.can_draw = true;
  }
  if (_outside_canvas()) {
    _remove();
    return;
  }
  _changed();
  // A click that moved nothing leaves the records alone, so the project is not marked as changed
  // for it. A guide landing for the first time is written regardless.
  if (project && (!_recorded || points != _grab_points)) {
    _recorded = true;
    GuideLayer::commit_records(*project);
  }
  _grab_points = points;
}

// The repaint is queued first, while the guide still has its area and canvas. It must leave the
// project's list before commit_records(), which builds the records from that list.
void Guide::_remove() {
  _changed();
  const bool was_recorded = _recorded;
  Project* owner = project.data();
  if (owner) owner->guides.removeAll(QPointer<QObject>(this));
  if (Canvas* canvas = _canvas()) {
    canvas->remove_overlay(this);
    canvas->remove_input_handler(this);
  }
  set_visible(false);
  // A guide born on a ruler and dropped outside never was in the document.
  if (owner && was_recorded) GuideLayer::commit_records(*owner);
  // Deletion waits because this runs inside the guide's own event handling; deleting at once would
  // leave the callers on the stack with a dead object.
  if (FrameScheduler* scheduler = FrameScheduler::instance()) {
    scheduler->call_deferred([this] { delete this; }, this);
  } else {
    deleteLater();
  }
}

std::optional<QLineF> Guide::clip_line(const QLineF& line, const QRectF& area, double* from) {
  return Geometry::clip_line(line, area, from);
}

void Guide::stroke_line(QPainter& painter, const View& view, const QLineF& canvas_line, const QColor& color,
                        double width, bool dotted) {
  const QTransform to_view = view.canvas_to_view;
  const QRect painted = view.view_rect.isEmpty() ? view.viewport : view.view_rect;
  // The margin puts the cut ends outside the painted area, so no line end shows at its border.
  const QRectF area = QRectF(painted).adjusted(-width - 2, -width - 2, width + 2, width + 2);
  // Mapped in doubles, before the painter sees a coordinate.
  const QLineF v(to_view.map(canvas_line.p1()), to_view.map(canvas_line.p2()));
  double from = 0;
  const std::optional<QLineF> cut = clip_line(v, area, &from);
  if (!cut) return;
  if (!view.region.isEmpty() &&
      !view.region.intersects(
          QRectF(cut->p1(), cut->p2()).normalized().adjusted(-width, -width, width, width).toAlignedRect()))
    return;
  painter.save();
  painter.resetTransform();
  painter.setRenderHint(QPainter::Antialiasing, false);
  if (dotted && (std::abs(cut->dx()) < 1e-9 || std::abs(cut->dy()) < 1e-9)) {
    // Along the view's axes (the mouse guides, on every motion): the dots as plain squares,
    // in phase with the line's own start; a dashed pen would outline each one.
    const bool flat = std::abs(cut->dy()) < 1e-9;
    // With width 2 the period is 4. If the line starts at -1000 and the cut at -3, `at` becomes
    // -1000 + 249 * 4 = -4, and the first dot, -4 to -2, is trimmed to -3 to -2. A dot that ends
    // before the cut starts is skipped.
    const double period = 2 * width;
    const double start = flat ? std::min(cut->x1(), cut->x2()) : std::min(cut->y1(), cut->y2());
    const double end = flat ? std::max(cut->x1(), cut->x2()) : std::max(cut->y1(), cut->y2());
    const double anchor = flat ? v.x1() : v.y1();
    double at = anchor + std::floor((start - anchor) / period) * period;
    QVector<QRectF> dots;
    dots.reserve(int((end - at) / period) + 2);
    for (; at < end; at += period) {
      const double a = std::max(at, start), b = std::min(at + width, end);
      if (b <= a) continue;
      dots.append(flat ? QRectF(a, cut->y1() - width / 2, b - a, width)
                       : QRectF(cut->x1() - width / 2, a, width, b - a));
    }
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    painter.drawRects(dots);
    painter.restore();
    return;
  }
  QPen pen(color, width);
  pen.setCapStyle(Qt::FlatCap);
  if (dotted) {
    // Dots and gaps of one width each, in phase however the line is cut.
    pen.setDashPattern({1.0, 1.0});
    // Dash offsets count in pen widths: a cut 30 pixels along a line of width 2 gives 15, which
    // falls at the start of a gap.
    pen.setDashOffset(from / width);
  }
  painter.setPen(pen);
  painter.drawLine(*cut);
  painter.restore();
}

// Tries the top, left and right edges in that order and takes the first crossing. The bottom needs
// no test, since a line passing right through the view crosses at least one other edge. The offset
// turns the text inward from the nearer corner: on a left edge 100 long, a crossing at 20 puts the
// text below the line, one at 90 raises it above.
Guide::LabelSpot Guide::label_spot(const QLineF& line, const QPolygonF& corners, double text_width,
                                   double font_height) {
  const double margin = 5, raised = -7;
  if (corners.size() < 4) return {QPointF(), QPointF(margin, font_height)};
  const QPointF tl = corners[0], tr = corners[1], br = corners[2], bl = corners[3];
  auto cross = [&](QPointF a, QPointF b) -> std::optional<QPointF> {
    QPointF at;
    if (line.intersects(QLineF(a, b), &at) == QLineF::BoundedIntersection) return at;
    return std::nullopt;
  };
  auto dist = [](QPointF a, QPointF b) { return std::hypot(a.x() - b.x(), a.y() - b.y()); };
  if (const auto at = cross(tl, tr)) {
    return {*at, dist(*at, tl) < dist(*at, tr) ? QPointF(margin, font_height)
                                               : QPointF(-text_width - margin, font_height)};
  }
  if (const auto at = cross(bl, tl)) {
    return {*at, dist(*at, bl) < dist(*at, tl) ? QPointF(margin, raised) : QPointF(margin, font_height)};
  }
  if (const auto at = cross(tr, br)) {
    return {*at, dist(*at, tr) < dist(*at, br) ? QPointF(-text_width - margin, font_height)
                                               : QPointF(-text_width - margin, raised)};
  }
  return {tl, QPointF(margin, font_height)};
}

// Works out the spot in canvas pixels, where the guide's points are, then maps only the anchor to
// the view, so the text keeps its size and stays upright under zoom and rotation. The spot's y is
// a baseline, hence the step up by the ascent.
std::optional<QRectF> Guide::_label_rect(const QTransform& to_view, const QRectF& viewport) const {
  const QString text = label_text();
  if (text.isEmpty() || points.size() < 2 || viewport.isEmpty()) return std::nullopt;
  const QTransform to_canvas = to_view.inverted();
  const QPolygonF corners{to_canvas.map(viewport.topLeft()), to_canvas.map(viewport.topRight()),
                          to_canvas.map(viewport.bottomRight()), to_canvas.map(viewport.bottomLeft())};
  const QFontMetricsF metrics(label_font(font));
  const LabelSpot spot =
      label_spot(QLineF(points[0], points[1]), corners, metrics.horizontalAdvance(text), metrics.height());
  // The offset and the text are at twice the font size on screen, upright.
  const QPointF origin = to_view.map(spot.at) + spot.offset * 2;
  return QRectF(origin.x(), origin.y() - metrics.ascent() * 2, metrics.horizontalAdvance(text) * 2,
                metrics.height() * 2);
}

void Guide::paint(QPainter& painter, const View& view) {
  if (!is_shown() || points.size() < 2) return;
  stroke_line(painter, view, QLineF(points[0], points[1]), _line_color(), width, _dotted());
  // Placed against the whole viewport, not the repainted part, so a partial repaint finds the
  // label in the same place.
  const std::optional<QRectF> label = _label_rect(view.canvas_to_view, QRectF(view.viewport));
  if (!label) return;
  const QRect painted = view.view_rect.isEmpty() ? view.viewport : view.view_rect;
  if (!QRectF(painted).intersects(*label)) return;
  painter.save();
  painter.resetTransform();
  painter.setRenderHint(QPainter::TextAntialiasing, true);
  painter.setFont(label_font(font));
  painter.setPen(QGuiApplication::palette().color(QPalette::WindowText));
  const QFontMetricsF metrics(label_font(font));
  painter.translate(label->left(), label->top() + metrics.ascent() * 2);
  painter.scale(2, 2);
  painter.drawText(QPointF(0, 0), label_text());
  painter.restore();
}

// Rectangles are in canvas pixels, so the label's is mapped back from the view. Without a camera
// only the line is given.
QList<QRectF> Guide::_area() const {
  QList<QRectF> out;
  if (!is_shown() || points.size() < 2) return out;
  out.append(QRectF(points[0], points[1]).normalized());
  if (CanvasCamera* camera = Global::instance().camera) {
    const QRectF viewport(QPointF(0, 0), camera->viewport_size());
    if (const auto label = _label_rect(camera->canvas_transform(), viewport))
      out.append(camera->canvas_transform().inverted().mapRect(*label));
  }
  return out;
}

// Call this after a change to the points, focus or visibility. It compares the new area with the
// one last queued and, if they differ, repaints both, so the old line is wiped as the new one
// appears.
void Guide::_changed() {
  Canvas* canvas = _canvas();
  const QList<QRectF> now = _area();
  if (now == _shown_area) return;
  if (canvas) {
    for (const QRectF& r : _shown_area) canvas->queue_overlay_strip(r);
    for (const QRectF& r : now) canvas->queue_overlay_strip(r);
  }
  _shown_area = now;
}
