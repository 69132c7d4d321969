/*
 * Draws light icons, box outlines and the selected object's move, rotate and scale handles over
 * the main view, and finds the handle under a point. get_points projects an object into canvas
 * pixels and stores its outline; for the selected object it also stores the handle shapes, in
 * gizmo units around gizmos_origin. paint and get_hovering_gizmo both read these stored shapes, so
 * they are as current as the last get_points call. Changes end in _changed, which requests a
 * redraw of the old and new bounds. Entries can outlive their object, so they are pruned or
 * checked for null before use.
 */
#include "UI/Canvas/Gizmos3D.h"

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>
#include <QPainterPathStroker>
#include <QSvgRenderer>
#include <QVector2D>
#include <cmath>

#include "Classes/Camera3D.h"
#include "Classes/Cel3DObject.h"
#include "Classes/Cels/Cel3D.h"
#include "Classes/Project.h"
#include "Platform/Basis3D.h"
#include "Platform/CameraRays3D.h"
#include "Services/Global.h"
#include "UI/Canvas/Canvas.h"
#include "UI/Canvas/CanvasCamera.h"

namespace {

double length(QPointF v) { return std::hypot(v.x(), v.y()); }

double lerp(double a, double b, double t) { return a + (b - a) * t; }

QColor axis_color(int axis) {
  static const QColor colors[3] = {QColor(230, 60, 60), QColor(60, 200, 60), QColor(70, 110, 240)};
  return colors[axis];
}

// Gives -1 when no rotation is being applied. Callers test for that before using the result as an
// index into the axis colors.
int rotation_axis(const Cel3DObject* object) {
  switch (object->applying_gizmos) {
    case Cel3DObject::X_ROT:
      return 0;
    case Cel3DObject::Y_ROT:
      return 1;
    case Cel3DObject::Z_ROT:
      return 2;
    default:
      return -1;
  }
}

QImage load_icon(const QString& name) {
  QSvgRenderer svg(QStringLiteral(":/assets/graphics/gizmos/%1").arg(name));
  // A missing or broken icon gives a null image. Its entry is still stored, and shows_icon, bounds
  // and paint leave it out.
  if (!svg.isValid()) return {};
  // Drawn at four times its size, then scaled down with the gizmo units.
  QImage image(64, 64, QImage::Format_ARGB32_Premultiplied);
  // A new QImage has undefined pixels, and the icon does not have to cover them all.
  image.fill(Qt::transparent);
  QPainter p(&image);
  svg.render(&p);
  return image;
}

}  // namespace

Gizmos3D::Gizmos3D(Canvas* canvas_, QObject* parent) : CanvasOverlay(parent), canvas(canvas_) {
  setObjectName(QStringLiteral("Gizmos3D"));
  Gizmos3DInterface::install(this);
  Global& g = Global::instance();
  connect(&g, &Global::cel_switched, this, &Gizmos3D::_cel_switched);
  _watch_camera();
  _adopt_current_lights();
}

// Called from the constructor and again at each change, so a camera that appears or is replaced
// later is picked up then. The early return for the same camera keeps the connection from being
// made twice.
void Gizmos3D::_watch_camera() {
  // The main camera may come after the canvas.
  CanvasCamera* camera = Global::instance().camera.data();
  if (!camera || camera == _watched.data()) return;
  if (_watched) disconnect(_watched, nullptr, this, nullptr);
  _watched = camera;
  connect(camera, &CanvasCamera::zoom_changed, this, &Gizmos3D::_changed);
}

Gizmos3D::~Gizmos3D() {
  // Uninstalls only itself: if another instance has been installed meanwhile, that one stays.
  if (Gizmos3DInterface::get() == this) Gizmos3DInterface::install(nullptr);
}

Renderer3D::Camera Gizmos3D::render_camera(const Camera3D& camera) {
  Renderer3D::Camera c;
  c.transform = camera.transform();
  c.projection = camera.projection();
  c.fov = camera.fov();
  c.size = camera.size();
  return c;
}

// Canvas pixels per gizmo unit, chosen so that one unit is 10 screen pixels at any zoom: at zoom 4
// it is 2.5. A zoom of zero or less counts as 1.
double Gizmos3D::gizmo_scale() const {
  const CanvasCamera* camera = Global::instance().camera.data();
  const double zoom = camera ? camera->zoom().x() : 1.0;
  return 10.0 / (zoom > 0 ? zoom : 1.0);
}

// Shortens a vector to length l but never lengthens it: (3, 4) with l = 2 becomes (1.2, 1.6), and
// with l = 10 it stays. A zero vector has no direction and is returned before the division.
QPointF Gizmos3D::resize(QPointF v, double l) {
  const double len = length(v);
  if (len == 0) return v;
  return v * (std::min(l, len) / len);
}

// The tip lies two units beyond a, and the base is centered on a. For a = (5, 0) and tilt 0.5 the
// corners are (7, 0), (5, -1) and (5, 1). A zero vector points right, so the division is avoided.
QPolygonF Gizmos3D::arrow_head(QPointF a, double tilt) {
  const double len = length(a);
  const QPointF d = len > 0 ? a / len : QPointF(1, 0);
  const QPointF n(d.y(), -d.x());
  return QPolygonF({a + 2 * d, a + 2 * tilt * n, a - 2 * tilt * n});
}

// Samples a cubic Bezier curve from a to b whose control points are both pushed outward along the
// direction of the midpoint. The midpoint is taken before the ends are shortened. When the ends
// are opposite each other it is zero, there is no push, and the curve becomes a straight line.
QPolygonF Gizmos3D::arc(QPointF a, QPointF b) {
  const QPointF m = (a + b) / 2;
  a = resize(a, SCALE_CIRCLE_LENGTH);
  b = resize(b, SCALE_CIRCLE_LENGTH);
  const double ml = length(m);
  const QPointF k = (ml > 0 ? m / ml : QPointF()) * (std::sqrt(2.0) * length(a) / 4);
  const QPointF c1 = a + k, c2 = b + k;
  // About one unit between samples.
  const double span = length(c1 - a) + length(c2 - c1) + length(b - c2);
  // At least two steps for a tiny arc, and no more than 256 for a long one.
  const int n = std::clamp(int(std::ceil(span)), 2, 256);
  QPolygonF line;
  for (int i = 0; i <= n; ++i) {
    const double t = double(i) / n, u = 1 - t;
    line << u * u * u * a + 3 * u * u * t * c1 + 3 * u * t * t * c2 + t * t * t * b;
  }
  return line;
}

void Gizmos3D::add_always_visible(Cel3DObject* object3d, const QString& icon) {
  if (!object3d) return;
  _prune();
  const QImage image = load_icon(icon);
  // An object has one entry at most: adding it again replaces its image.
  for (Icon& entry : _always_visible) {
    if (entry.object == object3d) {
      entry.image = image;
      _changed();
      return;
    }
  }
  _always_visible.push_back({object3d, image});
  _changed();
}

void Gizmos3D::remove_always_visible(Cel3DObject* object3d) {
  _prune();
  std::erase_if(_always_visible, [object3d](const Icon& e) { return e.object == object3d; });
  _changed();
}

void Gizmos3D::clear_points(Cel3DObject* object3d) {
  _prune();
  std::erase_if(_points_per_object, [object3d](const Outline& e) { return e.object == object3d; });
  _changed();
}

void Gizmos3D::queue_gizmos_redraw() { _changed(); }

void Gizmos3D::_prune() {
  std::erase_if(_points_per_object, [](const Outline& e) { return e.object.isNull(); });
  std::erase_if(_always_visible, [](const Icon& e) { return e.object.isNull(); });
}

QList<QPointF> Gizmos3D::points_of(const Cel3DObject* object3d) const {
  for (const Outline& e : _points_per_object) {
    if (e.object == object3d) return e.points;
  }
  return {};
}

bool Gizmos3D::shows_icon(const Cel3DObject* object3d) const {
  for (const Icon& e : _always_visible) {
    if (e.object == object3d && !e.image.isNull() && object3d->find_cel()) {
      QPointF p, v;
      double w;
      return _light_icon_geometry(object3d, p, v, w);
    }
  }
  return false;
}

void Gizmos3D::get_points(Camera3D* camera, Cel3DObject* object3d) {
  if (!object3d || !camera || !object3d->cel) return;
  _prune();
  const Renderer3D::Camera cam = render_camera(*camera);
  const QSize size = object3d->cel->size;
  const Transform3D t = object3d->transform();
  const QVector3D h = object3d->box_shape_size / 2;
  auto corner = [&](int i) {
    // The three bits of i choose the sign on x, y and z: corner 0 is negative on each axis, corner
    // 5 is positive on x and z.
    return t.xform(QVector3D(i & 1 ? h.x() : -h.x(), i & 2 ? h.y() : -h.y(), i & 4 ? h.z() : -h.z()));
  };
  QList<QPointF> points;
  for (int i = 0; i < 8; ++i) {
    for (int bit : {1, 2, 4}) {
      // An edge is taken from the corner where its bit is clear, so each of the 12 edges comes up
      // once: corner 0 starts three, corner 7 none.
      if (i & bit) continue;
      const QVector3D a = corner(i), b = corner(i | bit);
      // A segment with an end behind the camera has no canvas picture; pairs stay pairs.
      if (CameraRays3D::is_position_behind(cam, a) || CameraRays3D::is_position_behind(cam, b)) continue;
      points << CameraRays3D::unproject_position(cam, size, a)
             << CameraRays3D::unproject_position(cam, size, b);
    }
  }
  bool found = false;
  for (Outline& e : _points_per_object) {
    if (e.object == object3d) {
      e.points = points;
      found = true;
    }
  }
  if (!found) _points_per_object.push_back({object3d, points});

  if (object3d->selected) {
    const QVector3D pos = t.origin;
    // With the origin behind the camera the handles keep their old values, and this flag stops
    // painting, hit testing and bounds from using them.
    has_handles = !CameraRays3D::is_position_behind(cam, pos);
    if (has_handles) {
      gizmos_origin = CameraRays3D::unproject_position(cam, size, pos);
      const QVector3D cam_right = Basis3D::column(cam.transform, 0).normalized();
      QPointF arrows[3], ends[3];
      double widths[3];
      for (int c = 0; c < 3; ++c) {
        const QVector3D u = Basis3D::column(t, c).normalized();
        const QVector3D plus = pos + u, minus = pos - u;
        // The line gets thinner from 0.5 towards 0.1 as the factor goes from 0 to 1. The factor is
        // not clamped, so drawing applies MIN_LINE_WIDTH as a floor.
        widths[c] = lerp(0.5, 0.1, (1 + (cam_right - plus).z()) / 2);
        arrows[c] = CameraRays3D::unproject_position(cam, size, plus) - gizmos_origin;
        ends[c] = arrows[c];
        // The arcs use whichever end of the axis is nearer the camera, so they bend round the side
        // that faces the viewer. The arrows keep pointing along the positive axis.
        if (plus.distanceToPoint(cam.transform.origin) > minus.distanceToPoint(cam.transform.origin))
          ends[c] = CameraRays3D::unproject_position(cam, size, minus) - gizmos_origin;
        // Shortened after ends has taken its copy, because arc needs the full vectors to find its
        // midpoint.
        arrows[c] = resize(arrows[c], ARROW_LENGTH);
      }
      proj_right_local = arrows[0];
      proj_up_local = arrows[1];
      proj_back_local = arrows[2];
      right_axis_width = widths[0];
      up_axis_width = widths[1];
      back_axis_width = widths[2];
      proj_right_local_scale = resize(arrows[0], SCALE_CIRCLE_LENGTH);
      proj_up_local_scale = resize(arrows[1], SCALE_CIRCLE_LENGTH);
      proj_back_local_scale = resize(arrows[2], SCALE_CIRCLE_LENGTH);
      gizmo_pos_x = arrow_head(arrows[0]);
      gizmo_pos_y = arrow_head(arrows[1]);
      gizmo_pos_z = arrow_head(arrows[2]);
      // The arc for turning about one axis joins the ends of the other two.
      gizmo_rot_x = arc(ends[1], ends[2]);
      gizmo_rot_y = arc(ends[0], ends[2]);
      gizmo_rot_z = arc(ends[0], ends[1]);
    }
  }
  _changed();
}

// pos is in canvas pixels and is converted to gizmo units: at zoom 4, a point 5 pixels right of
// the origin is at 2. Circles are tested first, then arrow heads, then arcs, and the first hit
// wins where they overlap. Adding i to the X value needs the X, Y and Z values of each kind to
// follow one another in the enum.
int Gizmos3D::get_hovering_gizmo(QPointF pos) const {
  if (!has_handles) return Cel3DObject::NONE;
  const QPointF p = (pos - gizmos_origin) / gizmo_scale();
  const QPointF circles[3] = {proj_right_local_scale, proj_up_local_scale, proj_back_local_scale};
  for (int i = 0; i < 3; ++i) {
    if (length(p - circles[i]) <= SCALE_CIRCLE_RADIUS) return Cel3DObject::X_SCALE + i;
  }
  const QPolygonF* heads[3] = {&gizmo_pos_x, &gizmo_pos_y, &gizmo_pos_z};
  for (int i = 0; i < 3; ++i) {
    if (heads[i]->containsPoint(p, Qt::OddEvenFill)) return Cel3DObject::X_POS + i;
  }
  const QPolygonF* arcs[3] = {&gizmo_rot_x, &gizmo_rot_y, &gizmo_rot_z};
  QPainterPathStroker stroker;
  // A band one unit to each side of the curve, a hit width set apart from the drawn GIZMO_WIDTH.
  stroker.setWidth(2.0);
  stroker.setCapStyle(Qt::FlatCap);
  stroker.setJoinStyle(Qt::RoundJoin);
  for (int i = 0; i < 3; ++i) {
    if (arcs[i]->size() < 2) continue;
    QPainterPath path;
    path.addPolygon(*arcs[i]);
    QPainterPath band = stroker.createStroke(path);
    // With the winding rule, places where the stroke's outline overlaps itself count as inside and
    // do not become holes.
    band.setFillRule(Qt::WindingFill);
    if (band.contains(p)) return Cel3DObject::X_ROT + i;
  }
  return Cel3DObject::NONE;
}

// Sets the icon's place p in canvas pixels, the arrow vector v and its line width. On false the
// outputs are not set, so callers must not read them. The arrow follows the light's negative third
// axis, projected one step ahead of its origin.
bool Gizmos3D::_light_icon_geometry(const Cel3DObject* light, QPointF& p, QPointF& v, double& width) const {
  if (!light->camera || !light->cel) return false;
  const Renderer3D::Camera cam = render_camera(*light->camera);
  const Transform3D t = light->transform();
  if (CameraRays3D::is_position_behind(cam, t.origin)) return false;
  const QSize size = light->cel->size;
  p = CameraRays3D::unproject_position(cam, size, t.origin);
  const QVector3D q = t.origin - Basis3D::column(t, 2);
  v = resize(CameraRays3D::unproject_position(cam, size, q) - p, LIGHT_ARROW_LENGTH);
  width = lerp(0.5, 0.1, (1 + (QVector3D(1, 0, 0) - q).z()) / 2);
  return true;
}

QRectF Gizmos3D::bounds() const {
  const double s = gizmo_scale();
  QRectF r;
  for (const Icon& e : _always_visible) {
    if (!e.object || e.image.isNull() || !e.object->find_cel()) continue;
    QPointF p, v;
    double w;
    if (!_light_icon_geometry(e.object, p, v, w)) continue;
    // Matches what paint draws: the icon reaches 8 units at scale s / 4, which is 2 * s, and the
    // arrow with its two-unit head is drawn at s / 2.
    const double reach = std::max(2.0 * s, (LIGHT_ARROW_LENGTH + 2) * s / 2);
    r |= QRectF(p - QPointF(reach, reach), p + QPointF(reach, reach));
  }
  for (const Outline& e : _points_per_object) {
    if (!e.object || e.points.isEmpty()) continue;
    r |= QPolygonF(QVector<QPointF>(e.points.begin(), e.points.end())).boundingRect();
    if (e.object->selected && has_handles) {
      // The arrow head ends two units past the arrow, which leaves one unit to spare.
      const double reach = (ARROW_LENGTH + 3) * s;
      r |= QRectF(gizmos_origin - QPointF(reach, reach), gizmos_origin + QPointF(reach, reach));
      // Normalized because the pointer may be left of or above the origin, which would give a
      // negative size.
      if (rotation_axis(e.object) >= 0) r |= QRectF(gizmos_origin, canvas->current_pixel).normalized();
    }
  }
  // Returned without the margin: widening a null rectangle would make a 4 by 4 area at the canvas
  // origin and cause a needless redraw.
  if (r.isNull()) return r;
  return r.adjusted(-2, -2, 2, 2);
}

void Gizmos3D::_changed() {
  _watch_camera();
  const QRectF now = bounds();
  // The previous bounds are included so that what was drawn there is erased when a gizmo moves or
  // disappears.
  const QRectF area = _painted | now;
  _painted = now;
  if (!area.isNull()) canvas->queue_overlay_redraw(area.toAlignedRect());
  queue_redraw();
}

void Gizmos3D::_adopt_current_lights() {
  // Lights made before the overlay existed (a project opened before the canvas) join here.
  Project* project = Global::instance().current_project();
  auto* cel = project ? qobject_cast<Cel3D*>(project->get_current_cel().get()) : nullptr;
  if (!cel) return;
  for (Cel3DObject* object : cel->objects()) {
    if (!Cel3DObject::is_light_type(object->type())) continue;
    // This runs at each cel switch, so lights that already have an entry are passed over.
    const bool known = std::any_of(_always_visible.begin(), _always_visible.end(),
                                   [object](const Icon& e) { return e.object == object; });
    if (!known) _always_visible.push_back({object, load_icon(Cel3DObject::light_icon(object->type()))});
  }
}

void Gizmos3D::_cel_switched() {
  // Must come before the loop below, which uses each outline's object without a null check.
  _prune();
  _adopt_current_lights();
  // Gathered first and deselected afterwards: a call back into clear_points during deselection
  // would erase from the list being walked. The null check in the second loop covers an object
  // destroyed along the way.
  std::vector<QPointer<Cel3DObject>> stale;
  for (const Outline& e : _points_per_object) {
    if (e.object->selected && !e.object->find_cel()) stale.push_back(e.object);
  }
  for (const QPointer<Cel3DObject>& object : stale) {
    if (!object) continue;
    // When the cel holds this object as its selection, the change goes through the cel, so that
    // its selection is cleared too.
    if (object->cel && object->cel->selected() == object.data()) {
      object->cel->set_selected(nullptr);
    } else {
      object->deselect();
    }
  }
  _changed();
}

void Gizmos3D::paint(QPainter& painter, const View& view) {
  if (view.camera_index != 0) return;
  const double s = gizmo_scale();
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing, true);
  for (const Icon& e : _always_visible) {
    if (!e.object || e.image.isNull() || !e.object->find_cel()) continue;
    QPointF p, v;
    double w;
    if (!_light_icon_geometry(e.object, p, v, w)) continue;
    painter.save();
    painter.translate(p);
    // The 16-unit square at this scale is 4 gizmo units, or 40 screen pixels, wide at any zoom.
    painter.scale(s / 4, s / 4);
    painter.drawImage(QRectF(-8, -8, 16, 16), e.image);
    painter.restore();
    if (e.object->type() == Cel3DObject::DIR_LIGHT) {
      painter.save();
      painter.translate(p);
      painter.scale(s / 2, s / 2);
      painter.setPen(QPen(Qt::white, std::max(w, MIN_LINE_WIDTH)));
      painter.drawLine(QPointF(0, 0), v);
      painter.setPen(Qt::NoPen);
      painter.setBrush(Qt::white);
      painter.drawPolygon(arrow_head(v));
      painter.restore();
    }
  }
  for (const Outline& e : _points_per_object) {
    if (!e.object || e.points.isEmpty()) continue;
    const bool selected = e.object->selected;
    QPen pen(selected ? selected_color : hovered_color, selected ? 0.5 : 0.0);
    // The hovered outline is a hairline at any zoom, while the selected one is half a canvas pixel
    // wide and grows with the zoom.
    pen.setCosmetic(!selected);
    painter.setPen(pen);
    // The points are pairs, one per edge, so the step is two; joining neighbors would draw lines
    // between unrelated edges.
    for (int i = 0; i + 1 < e.points.size(); i += 2) painter.drawLine(e.points[i], e.points[i + 1]);
    if (selected && has_handles) _paint_handles(painter, e.object);
  }
  painter.restore();
}

void Gizmos3D::_paint_handles(QPainter& painter, const Cel3DObject* object) const {
  const double s = gizmo_scale();
  const int rotating = rotation_axis(object);
  if (rotating >= 0) {
    QPen pen(axis_color(rotating), 0);
    pen.setCosmetic(true);
    painter.setPen(pen);
    // Drawn before the painter is moved and scaled, since both ends are in canvas pixels.
    painter.drawLine(gizmos_origin, canvas->current_pixel);
  }
  painter.save();
  painter.translate(gizmos_origin);
  painter.scale(s, s);
  const QPointF arrows[3] = {proj_right_local, proj_up_local, proj_back_local};
  const double widths[3] = {right_axis_width, up_axis_width, back_axis_width};
  const QPolygonF* heads[3] = {&gizmo_pos_x, &gizmo_pos_y, &gizmo_pos_z};
  for (int i = 0; i < 3; ++i) {
    // An axis seen almost end on projects to nearly nothing, so its arrow and head are left out.
    if (length(arrows[i]) <= DISAPPEAR_THRESHOLD) continue;
    painter.setPen(QPen(axis_color(i), std::max(widths[i], MIN_LINE_WIDTH)));
    painter.drawLine(QPointF(0, 0), arrows[i]);
    painter.setPen(Qt::NoPen);
    painter.setBrush(axis_color(i));
    painter.drawPolygon(*heads[i]);
  }
  painter.setPen(Qt::NoPen);
  painter.setBrush(QColor(255, 150, 30));
  painter.drawEllipse(QPointF(0, 0), 0.4, 0.4);
  // During a rotation the arcs, scale circles and letters are hidden. The restore balances the
  // save above, which the normal path does further down.
  if (rotating >= 0) {
    painter.restore();
    return;
  }
  const QPolygonF* arcs[3] = {&gizmo_rot_x, &gizmo_rot_y, &gizmo_rot_z};
  const QPointF circles[3] = {proj_right_local_scale, proj_up_local_scale, proj_back_local_scale};
  for (int i = 0; i < 3; ++i) {
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(axis_color(i), GIZMO_WIDTH, Qt::SolidLine, Qt::FlatCap, Qt::RoundJoin));
    painter.drawPolyline(*arcs[i]);
    painter.setPen(Qt::NoPen);
    painter.setBrush(axis_color(i));
    painter.drawEllipse(circles[i], SCALE_CIRCLE_RADIUS, SCALE_CIRCLE_RADIUS);
  }
  painter.restore();
  painter.save();
  const QFont font = QGuiApplication::font();
  const double h = QFontMetricsF(font).height();
  painter.translate(gizmos_origin + QPointF(-h, h) * (CHAR_SCALE / 4 * s));
  painter.scale(s * CHAR_SCALE, s * CHAR_SCALE);
  painter.setFont(font);
  painter.setPen(Qt::white);
  const char* letters[3] = {"X", "Y", "Z"};
  // The painter is scaled by CHAR_SCALE on top of the gizmo scale, so dividing by it puts each
  // letter back at its circle, shifted by the small offset set above.
  for (int i = 0; i < 3; ++i) painter.drawText(circles[i] / CHAR_SCALE, QString::fromLatin1(letters[i]));
  painter.restore();
}
