/*
 * Keeps one scene object's type, transform and visual in step with its saved record and with the
 * gizmo overlay. One key table per type drives both serialize and deserialize, and set_type builds
 * the visual whose properties those tables name, so a type has to be applied before its keys. Drag
 * steps enter through change_transform, alter _transform and end in change_property, which
 * refreshes the gizmo points and emits property_changed. The constructor chains that signal to
 * scene_changed, while the transform and visibility setters emit scene_changed alone.
 */
#include "Classes/Cel3DObject.h"

#include <QDebug>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QVector2D>
#include <cmath>

#include "Platform/VariantText.h"
#include "Classes/Cels/Cel3D.h"
#include "Classes/Gizmos3DInterface.h"
#include "Classes/Project.h"
#include "Classes/SessionContext.h"
#include "Platform/Basis3D.h"
#include "Platform/FrameScheduler.h"
#include "Platform/ObjMeshReader.h"

namespace {

// Decides how typed() checks a value on reading and how serialize converts it on writing.
// FONT_NAME is a QFont property that is saved as a family string.
enum class Kind { REAL, WHOLE, BOOL, TEXT, VEC2, VEC3, COLOR, FONT_NAME };

// One key of an object record: the record key, the property it holds and on what.
struct Key {
  const char* key;
  const char* property;
  Kind kind;
  // True when the property sits on the visual's mesh, false when it sits on the visual itself, as
  // with the light keys.
  bool on_mesh;
};

const Key BOX_KEYS[] = {{"mesh_size", "size", Kind::VEC3, true}};
// The property is called size here as in the box and prism tables, but it holds two components, so
// it is saved under a key of its own.
const Key PLANE_KEYS[] = {{"mesh_sizev2", "size", Kind::VEC2, true},
                          {"mesh_center_offset", "center_offset", Kind::VEC3, true}};
const Key PRISM_KEYS[] = {{"mesh_size", "size", Kind::VEC3, true},
                          {"mesh_left_to_right", "left_to_right", Kind::REAL, true}};
const Key SPHERE_KEYS[] = {{"mesh_radius", "radius", Kind::REAL, true},
                           {"mesh_height", "height", Kind::REAL, true},
                           {"mesh_radial_segments", "radial_segments", Kind::WHOLE, true},
                           {"mesh_rings", "rings", Kind::WHOLE, true},
                           {"mesh_is_hemisphere", "is_hemisphere", Kind::BOOL, true}};
const Key CAPSULE_KEYS[] = {{"mesh_radius", "radius", Kind::REAL, true},
                            {"mesh_height", "height", Kind::REAL, true},
                            {"mesh_radial_segments", "radial_segments", Kind::WHOLE, true},
                            {"mesh_rings", "rings", Kind::WHOLE, true}};
const Key CYLINDER_KEYS[] = {{"mesh_bottom_radius", "bottom_radius", Kind::REAL, true},
                             {"mesh_top_radius", "top_radius", Kind::REAL, true},
                             {"mesh_height", "height", Kind::REAL, true},
                             {"mesh_radial_segments", "radial_segments", Kind::WHOLE, true},
                             {"mesh_rings", "rings", Kind::WHOLE, true}};
const Key TORUS_KEYS[] = {{"mesh_inner_radius", "inner_radius", Kind::REAL, true},
                          {"mesh_outer_radius", "outer_radius", Kind::REAL, true},
                          {"mesh_ring_segments", "ring_segments", Kind::WHOLE, true},
                          {"mesh_rings", "rings", Kind::WHOLE, true}};
const Key TEXT_KEYS[] = {{"mesh_font_name", "font", Kind::FONT_NAME, true},
                         {"mesh_text", "text", Kind::TEXT, true},
                         {"mesh_pixel_size", "pixel_size", Kind::REAL, true},
                         {"mesh_font_size", "font_size", Kind::WHOLE, true},
                         {"mesh_depth", "depth", Kind::REAL, true},
                         {"mesh_offset", "offset", Kind::VEC2, true},
                         {"mesh_curve_step", "curve_step", Kind::REAL, true},
                         {"mesh_horizontal_alignment", "horizontal_alignment", Kind::WHOLE, true},
                         {"mesh_vertical_alignment", "vertical_alignment", Kind::WHOLE, true},
                         {"mesh_line_spacing", "line_spacing", Kind::REAL, true}};
const Key DIR_KEYS[] = {{"light_color", "light_color", Kind::COLOR, false},
                        {"light_energy", "light_energy", Kind::REAL, false},
                        {"light_negative", "light_negative", Kind::BOOL, false},
                        {"shadow_enabled", "shadow_enabled", Kind::BOOL, false}};
const Key OMNI_KEYS[] = {{"light_color", "light_color", Kind::COLOR, false},
                         {"light_energy", "light_energy", Kind::REAL, false},
                         {"light_negative", "light_negative", Kind::BOOL, false},
                         {"shadow_enabled", "shadow_enabled", Kind::BOOL, false},
                         {"omni_range", "omni_range", Kind::REAL, false}};
const Key SPOT_KEYS[] = {{"light_color", "light_color", Kind::COLOR, false},
                         {"light_energy", "light_energy", Kind::REAL, false},
                         {"light_negative", "light_negative", Kind::BOOL, false},
                         {"shadow_enabled", "shadow_enabled", Kind::BOOL, false},
                         {"spot_range", "spot_range", Kind::REAL, false},
                         {"spot_angle", "spot_angle", Kind::REAL, false}};

struct Row {
  const Key* keys;
  size_t count;
};
// N is deduced from the array, so a key added to a table is counted without any other change.
template <size_t N>
Row row(const Key (&k)[N]) {
  return {k, N};
}

Row keys_of(int type) {
  switch (type) {
    case Cel3DObject::BOX:
      return row(BOX_KEYS);
    case Cel3DObject::SPHERE:
      return row(SPHERE_KEYS);
    case Cel3DObject::CAPSULE:
      return row(CAPSULE_KEYS);
    case Cel3DObject::CYLINDER:
      return row(CYLINDER_KEYS);
    case Cel3DObject::PRISM:
      return row(PRISM_KEYS);
    case Cel3DObject::TORUS:
      return row(TORUS_KEYS);
    case Cel3DObject::PLANE:
      return row(PLANE_KEYS);
    case Cel3DObject::TEXT:
      return row(TEXT_KEYS);
    case Cel3DObject::DIR_LIGHT:
      return row(DIR_KEYS);
    case Cel3DObject::SPOT_LIGHT:
      return row(SPOT_KEYS);
    case Cel3DObject::OMNI_LIGHT:
      return row(OMNI_KEYS);
    // IMPORTED ends here with no keys: its mesh comes from file_path, which every record carries
    // outside the tables.
    default:
      return {nullptr, 0};
  }
}

bool finite3(const QVector3D& v) {
  return std::isfinite(v.x()) && std::isfinite(v.y()) && std::isfinite(v.z());
}

bool finite_transform(const Transform3D& t) {
  return finite3(t.basis[0]) && finite3(t.basis[1]) && finite3(t.basis[2]) && finite3(t.origin);
}

// The record value as the property's value, or an invalid QVariant when it has the wrong kind.
QVariant typed(const QVariant& v, Kind kind) {
  switch (kind) {
    case Kind::REAL:
      // NaN and infinity are refused like a wrong type, so the caller keeps its present value.
      if (!VariantText::is_number(v) || !std::isfinite(v.toDouble())) return {};
      return v.toDouble();
    case Kind::WHOLE: {
      if (!VariantText::is_number(v)) return {};
      const double d = v.toDouble();
      // 3.0 passes as 3, while 2.5 is refused rather than rounded.
      if (!std::isfinite(d) || d != std::floor(d)) return {};
      // Clamped before the cast, because converting a double outside the range of int is
      // undefined; 3e9 becomes 2147483647.
      return int(std::clamp(d, -2147483648.0, 2147483647.0));
    }
    case Kind::BOOL:
      // No conversion from numbers: a stored 1 is not accepted as true.
      return v.userType() == QMetaType::Bool ? v : QVariant();
    case Kind::TEXT:
    case Kind::FONT_NAME:
      return v.userType() == QMetaType::QString ? v : QVariant();
    case Kind::VEC2:
      return v.userType() == QMetaType::QVector2D ? v : QVariant();
    case Kind::VEC3:
      return v.userType() == QMetaType::QVector3D && finite3(v.value<QVector3D>()) ? v : QVariant();
    case Kind::COLOR:
      return v.userType() == qMetaTypeId<Color>() ? v : QVariant();
  }
  return {};
}

// Fonts exist only with a GUI application (a command-line reader may have none).
bool has_fonts() { return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr; }

// A loaded font of that family, else the interface's font.
QFont find_font_from_name(const QString& name) {
  // Leaves before the font database is touched, since that needs a GUI application.
  if (!has_fonts()) return QFont();
  if (QFontDatabase::families().contains(name)) return QFont(name);
  return QGuiApplication::font();
}

}  // namespace

Cel3DObject::Cel3DObject(QObject* parent) : QObject(parent) {
  // Emitting property_changed is therefore enough to announce a changed picture too; emitting both
  // would announce it twice.
  connect(this, &Cel3DObject::property_changed, this, &Cel3DObject::scene_changed);
}

Cel3DObject::~Cel3DObject() = default;

QString Cel3DObject::light_icon(int type) {
  switch (type) {
    case DIR_LIGHT:
      return QStringLiteral("directional_light.svg");
    case SPOT_LIGHT:
      return QStringLiteral("spot_light.svg");
    case OMNI_LIGHT:
      return QStringLiteral("omni_light.svg");
    default:
      return {};
  }
}

void Cel3DObject::set_type(int value) {
  // The visual is tested as well because _type starts as BOX: without that test the first
  // set_type(BOX) would return early and no visual would be built.
  if (value == _type && _visual) return;
  if (!is_valid_type(value)) {
    qWarning().noquote() << QString("3D object: unknown type %1.").arg(value);
    // The former type and visual stay in use.
    return;
  }
  _type = value;
  // The old visual goes before the new one takes over _visual, or its pointer and its connections
  // would be left behind.
  _release_visual();
  _visual = new Visual3D(value, this);
  // Starting values for a new text; when deserialize made this call, the record's mesh_font_name
  // and mesh_text are applied afterwards and replace them.
  if (value == TEXT && _visual->mesh) {
    if (has_fonts()) _visual->mesh->set_font(QGuiApplication::font());
    _visual->mesh->set_text(QStringLiteral("Sample"));
  }
  // Edits made directly on the visual reach scene_changed this way, without passing through
  // property_changed.
  connect(_visual, &Visual3D::changed, this, &Cel3DObject::scene_changed);
  if (Gizmos3DInterface* gizmos = Gizmos3DInterface::get()) {
    if (is_light_type(value)) {
      gizmos->add_always_visible(this, light_icon(value));
    } else {
      // Needed when a light turns into a mesh, whose icon would otherwise stay registered with the
      // overlay.
      gizmos->remove_always_visible(this);
    }
  }
  // Picks up a path that was set while the object still had another type, as happens in
  // deserialize.
  if (value == IMPORTED) _load_model();
  emit scene_changed();
}

void Cel3DObject::_release_visual() {
  if (!_visual) return;
  // Cut before the handover, so that the old visual can no longer raise scene_changed on this
  // object.
  disconnect(_visual, nullptr, this, nullptr);
  FrameScheduler::release_later(_visual);
  _visual = nullptr;
}

void Cel3DObject::set_file_path(const QString& value) {
  // Setting the same path again does not read the file again.
  if (value == _file_path) return;
  _file_path = value;
  if (value.isEmpty()) return;
  // For other types the path is only stored; set_type reads it once the object becomes IMPORTED.
  if (_type == IMPORTED) _load_model();
}

void Cel3DObject::_load_model() {
  if (!_visual || !_visual->mesh) return;
  std::shared_ptr<Mesh3D> model;
  if (!_file_path.isEmpty()) {
    QString error;
    model = ObjMeshReader::read(_file_path, &error);
    if (!model) qWarning().noquote() << QString("3D object: the model cannot be read: %1").arg(error);
  }
  // Reached with a null model too, after a failed read or with an empty path.
  _visual->mesh->set_model(model);
}

void Cel3DObject::set_transform(const Transform3D& t) {
  _transform = t;
  emit scene_changed();
}

void Cel3DObject::set_visible(bool v) {
  _visible = v;
  emit scene_changed();
}

void Cel3DObject::set_position(const QVector3D& p) {
  // A single NaN or infinite component drops the whole position, and no signal is sent.
  if (!finite3(p)) return;
  _transform.origin = p;
  emit scene_changed();
}

QVector3D Cel3DObject::rotation() const { return Basis3D::get_euler(_transform); }

void Cel3DObject::set_rotation(const QVector3D& radians) {
  if (!finite3(radians)) return;
  // Rotation and scale share the basis, so the scale is taken from the old transform before the
  // basis is rebuilt.
  Basis3D::set_euler_scale(_transform, radians, scale());
  emit scene_changed();
}

QVector3D Cel3DObject::rotation_degrees() const { return rotation() * float(180.0 / M_PI); }

void Cel3DObject::set_rotation_degrees(const QVector3D& degrees) {
  // Going through set_rotation gives degrees the same finite check and the same signal.
  set_rotation(degrees * float(M_PI / 180.0));
}

QVector3D Cel3DObject::scale() const { return Basis3D::get_scale(_transform); }

void Cel3DObject::set_scale(const QVector3D& s) {
  if (!finite3(s)) return;
  // The sign is kept, so mirroring by a set value is possible: -0.0002 becomes -0.001, while 0
  // becomes 0.001.
  auto keep = [](float v) { return std::abs(v) >= MIN_SCALE ? v : (v < 0 ? -MIN_SCALE : MIN_SCALE); };
  Basis3D::set_euler_scale(_transform, rotation(), QVector3D(keep(s.x()), keep(s.y()), keep(s.z())));
  emit scene_changed();
}

bool Cel3DObject::find_cel() const {
  // Both are checked because the cel may already be gone, or may have no project.
  if (!cel || !cel->project) return false;
  Project* project = cel->project.data();
  return SessionContext::get().is_current_project(project) && project->get_current_cel().get() == cel.data();
}

QVariantMap Cel3DObject::serialize() const {
  QVariantMap record{{"id", qint64(id)},
                     {"type", qint64(_type)},
                     {"transform", QVariant::fromValue(_transform)},
                     {"visible", _visible},
                     {"file_path", _file_path}};
  // Without a visual there is nothing to read the type's own keys from, so the record ends with
  // the common ones.
  if (!_visual) return record;
  const Row r = keys_of(_type);
  for (size_t i = 0; i < r.count; ++i) {
    const Key& k = r.keys[i];
    const QObject* source = k.on_mesh ? static_cast<QObject*>(_visual->mesh) : _visual;
    if (!source) continue;
    const QVariant v = source->property(k.property);
    switch (k.kind) {
      case Kind::WHOLE:
        // Widened to qint64 like id and type above, so that whole numbers have one type throughout
        // the record.
        record[k.key] = qint64(v.toInt());
        break;
      case Kind::FONT_NAME:
        // Only the family is kept; for a text the size is saved separately under mesh_font_size.
        record[k.key] = v.value<QFont>().family();
        break;
      case Kind::VEC2:
        // Written as exactly QVector2D, the one type typed() accepts for this kind when the record
        // is read back.
        record[k.key] = QVariant::fromValue(v.value<QVector2D>());
        break;
      default:
        record[k.key] = v;
        break;
    }
  }
  return record;
}

void Cel3DObject::deserialize(const QVariantMap& record) {
  auto complain = [this](const char* key) {
    qWarning().noquote()
        << QString("3D object %1: \"%2\" is missing or of the wrong kind; kept.").arg(id).arg(key);
  };
  // Read first so that the warnings below name the object by its new id; a missing id is passed
  // over without a warning.
  if (QVariant v = typed(record.value("id"), Kind::WHOLE); v.isValid()) id = v.toInt();
  if (record.value("file_path").userType() == QMetaType::QString) {
    // Set before the type: a new object just stores the path here, and set_type(IMPORTED) then
    // reads the model once. The other order would first load the old path.
    set_file_path(record.value("file_path").toString());
  } else if (record.contains("file_path")) {
    complain("file_path");
  }
  if (QVariant v = typed(record.value("type"), Kind::WHOLE); v.isValid() && is_valid_type(v.toInt())) {
    // Has to come before the key loop, as it creates the visual the keys are written to and _type
    // selects their table.
    set_type(v.toInt());
  } else {
    complain("type");
  }
  const QVariant t = record.value("transform");
  if (t.userType() == qMetaTypeId<Transform3D>() && finite_transform(t.value<Transform3D>())) {
    // Assigned directly rather than through set_transform, since change_property at the end
    // announces it along with the rest.
    _transform = t.value<Transform3D>();
  } else {
    complain("transform");
  }
  if (record.value("visible").userType() == QMetaType::Bool) {
    _visible = record.value("visible").toBool();
  } else {
    complain("visible");
  }
  if (_visual) {
    const Row r = keys_of(_type);
    for (size_t i = 0; i < r.count; ++i) {
      const Key& k = r.keys[i];
      QObject* target = k.on_mesh ? static_cast<QObject*>(_visual->mesh) : _visual;
      const QVariant v = typed(record.value(k.key), k.kind);
      if (!target) continue;
      if (!v.isValid()) {
        complain(k.key);
        // One bad key does not stop the others; its property keeps what the visual already had.
        continue;
      }
      if (k.kind == Kind::FONT_NAME) {
        // The record has only a family name, so it is turned into a QFont first; a family that is
        // not installed falls back to the interface's font.
        target->setProperty(k.property, QVariant::fromValue(find_font_from_name(v.toString())));
      } else {
        target->setProperty(k.property, v);
      }
    }
  }
  change_property();
}

// May be called again on a selected object: change_property does so to have the gizmo points
// computed afresh after a change.
void Cel3DObject::select() {
  selected = true;
  if (Gizmos3DInterface* gizmos = Gizmos3DInterface::get()) gizmos->get_points(camera, this);
}

void Cel3DObject::deselect() {
  selected = false;
  if (Gizmos3DInterface* gizmos = Gizmos3DInterface::get()) gizmos->clear_points(this);
}

void Cel3DObject::hover() {
  if (hovered) return;
  hovered = true;
  // A selected object already shows its points, so only the flag changes.
  if (selected) return;
  if (Gizmos3DInterface* gizmos = Gizmos3DInterface::get()) gizmos->get_points(camera, this);
}

void Cel3DObject::unhover() {
  if (!hovered) return;
  hovered = false;
  // The points now belong to the selection and must outlast the pointer leaving the object.
  if (selected) return;
  if (Gizmos3DInterface* gizmos = Gizmos3DInterface::get()) gizmos->clear_points(this);
}

// a is the newer point of the drag and b the older one, so diff points the way the drag went.
// applying_gizmos chooses the handle; NONE falls to default and moves the object freely.
void Cel3DObject::change_transform(const QVector3D& a, const QVector3D& b) {
  const QVector3D diff = a - b;
  // Copied out before any step alters _transform. The columns are the object's own axes, so a
  // handle follows the object's rotation and not the world's axes.
  const QVector3D x = Basis3D::column(_transform, 0), y = Basis3D::column(_transform, 1),
                  z = Basis3D::column(_transform, 2);
  switch (applying_gizmos) {
    case X_POS:
      move_axis(diff, x);
      break;
    case Y_POS:
      move_axis(diff, y);
      break;
    case Z_POS:
      move_axis(diff, z);
      break;
    case X_ROT:
      change_rotation(a, b, x);
      break;
    case Y_ROT:
      change_rotation(a, b, y);
      break;
    case Z_ROT:
      change_rotation(a, b, z);
      break;
    case X_SCALE:
      change_scale(diff, x, QVector3D(1, 0, 0));
      break;
    case Y_SCALE:
      change_scale(diff, y, QVector3D(0, 1, 0));
      break;
    case Z_SCALE:
      change_scale(diff, z, QVector3D(0, 0, 1));
      break;
    default:
      move(diff);
      break;
  }
}

void Cel3DObject::move(const QVector3D& pos) {
  _transform.origin += pos;
  change_property();
}

namespace {
// The weight of a drag along an axis: the dot product of their screen directions.
float drag_along(const QVector3D& diff, const QVector3D& axis) {
  // Only x and y count as the screen direction here.
  QVector2D axis_dir(axis.x(), axis.y());
  // An axis lying exactly along z has no x or y part, so y and z are used instead: (0, 0, 1) gives
  // (0, 1), and dragging towards +y counts as fully along it.
  if (axis_dir.isNull()) axis_dir = QVector2D(axis.y(), axis.z());
  axis_dir.normalize();
  QVector2D drag(diff.x(), diff.y());
  drag.normalize();
  // Both vectors have length one, so this runs from -1 against the axis to 1 along it. A drag
  // without x and y stays a null vector when normalized and gives 0.
  return QVector2D::dotProduct(axis_dir, drag);
}
}  // namespace

void Cel3DObject::move_axis(const QVector3D& diff, const QVector3D& axis) {
  // Weight times length is the part of the drag that lies along the axis: with axis (1, 0, 0) a
  // diff of (3, 4, 0) weighs 0.6, has length 5 and moves the origin by 3.
  _transform.origin += axis * drag_along(diff, axis) * diff.length();
  change_property();
}

void Cel3DObject::change_scale(const QVector3D& diff, const QVector3D& axis, const QVector3D& dir) {
  const QVector3D old = scale();
  // axis tells where the handle points in the scene, while dir picks the one scale component to
  // change. From scale 1, a drag of (0.5, 0, 0) along an x handle gives 1.5 in x and leaves y and
  // z alone.
  const QVector3D s = old + dir * drag_along(diff, axis) * diff.length();
  // A drag stops short of zero: it never mirrors the object.
  auto keep = [](float was, float v) {
    // The bound depends on the former sign: 0.5 dragged to -0.2 stops at 0.001, and -2 dragged to
    // 0.3 stops at -0.001.
    const float sign = was < 0 ? -1.0f : 1.0f;
    return v * sign >= MIN_SCALE ? v : sign * MIN_SCALE;
  };
  Basis3D::set_euler_scale(_transform, rotation(),
                           QVector3D(keep(old.x(), s.x()), keep(old.y(), s.y()), keep(old.z(), s.z())));
  change_property();
}

void Cel3DObject::change_rotation(const QVector3D& a, const QVector3D& b, const QVector3D& axis) {
  // Both points are taken relative to the object's origin, so the turn is measured around its
  // centre in the x-y plane.
  const QVector2D pa(a.x() - _transform.origin.x(), a.y() - _transform.origin.y());
  const QVector2D pb(b.x() - _transform.origin.x(), b.y() - _transform.origin.y());
  // Cross and dot product give the signed angle from b to a. With pb = (1, 0) and pa = (0, 1) they
  // are 1 and 0, a quarter turn of pi / 2. A point exactly on the centre makes both 0, and so is
  // the angle.
  const double angle = std::atan2(double(pb.x()) * pa.y() - double(pb.y()) * pa.x(),
                                  double(pb.x()) * pa.x() + double(pb.y()) * pa.y());
  const QVector3D n = axis.normalized();
  // The axis is a basis column that carries the scale, hence the normalizing; a null axis leaves
  // the rotation as it is.
  if (!n.isNull()) Basis3D::rotate(_transform, n, angle);
  // Each Euler angle in [-pi, pi).
  QVector3D e = Basis3D::get_euler(_transform);
  auto wrap = [](float v) {
    double w = std::fmod(double(v) + M_PI, 2 * M_PI);
    // fmod keeps the sign of its first operand, so negative remainders are lifted into [0, 2 pi)
    // before pi is taken off. An angle of 4 becomes 7.1416, then 0.8584, then -2.2832.
    if (w < 0) w += 2 * M_PI;
    float f = float(w - M_PI);
    // The float nearest to pi lies above it.
    const float inside = std::nextafter(float(M_PI), 0.0f);
    // Rounding to float can carry a result past either bound; it then becomes the float just
    // inside -pi.
    if (double(f) >= M_PI || double(f) < -M_PI) f = double(f) > 0 ? -inside : -inside;
    return f;
  };
  e = QVector3D(wrap(e.x()), wrap(e.y()), wrap(e.z()));
  // Rebuilds the basis from the wrapped angles, with the scale read back from the turned
  // transform.
  Basis3D::set_euler_scale(_transform, e, scale());
  change_property();
}

void Cel3DObject::change_property() {
  if (selected) {
    // Selecting again refreshes the points at the new place. An unselected object needs fresh
    // points only while hovered, but the overlay is still asked to redraw.
    select();
  } else if (Gizmos3DInterface* gizmos = Gizmos3DInterface::get()) {
    if (hovered) gizmos->get_points(camera, this);
    gizmos->queue_gizmos_redraw();
  }
  // Sent last, so the request for new gizmo points is already made when listeners run.
  emit property_changed();
}

void Cel3DObject::leave_scene() {
  // Clears the points whether they came from selection or hovering, so hovered can simply be reset
  // below without calling unhover.
  deselect();
  hovered = false;
  if (Gizmos3DInterface* gizmos = Gizmos3DInterface::get()) gizmos->remove_always_visible(this);
}
