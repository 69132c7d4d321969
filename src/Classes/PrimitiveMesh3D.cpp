/*
 * Holds the parameters of one 3D mesh and turns them into triangles when they are first asked for.
 * Setters store a bounded value and then go through _changed(), which drops the cached triangles
 * and sends the signal; the next get_mesh() builds them again. All instances share one running
 * total of built triangles, and each gives back its share when it changes or is destroyed. A mesh
 * whose estimate does not fit in what is left is refused until its next change. Imported models
 * are handed in ready-made and stay outside this count.
 */
#include "Classes/PrimitiveMesh3D.h"

#include <QDebug>
#include <QGuiApplication>
#include <cmath>

namespace {
bool finite(const QVector3D& v) {
  return std::isfinite(v.x()) && std::isfinite(v.y()) && std::isfinite(v.z());
}
bool finite(const QVector2D& v) { return std::isfinite(v.x()) && std::isfinite(v.y()); }
}  // namespace

// Kinds not listed keep the initial values of the fields. The fields are written directly, as
// there is nothing built to drop and nobody connected yet.
PrimitiveMesh3D::PrimitiveMesh3D(int kind, QObject* parent) : QObject(parent), _kind(kind) {
  // The renderer's defaults for each kind.
  switch (kind) {
    case CAPSULE:
      _height = 2.0;
      _rings = 8;
      break;
    case CYLINDER:
      _height = 2.0;
      _rings = 4;
      break;
    case TORUS:
      _rings = 64;
      break;
    default:
      break;
  }
}

// Gives this mesh's share back; otherwise destroyed meshes would use up the common limit for good.
PrimitiveMesh3D::~PrimitiveMesh3D() { built_triangles -= _built_count; }

// Every setter that accepts a value must end here. The count is zeroed after it is given back, so
// the destructor cannot subtract it twice. The signal comes last, so a listener that calls
// get_mesh() at once gets triangles for the new values. Whoever still holds the old mesh keeps it
// alive.
void PrimitiveMesh3D::_changed() {
  _built.reset();
  built_triangles -= _built_count;
  _built_count = 0;
  _refused = false;
  emit changed();
}

// Works from the counts alone, in 64 bits, so it can run before anything is allocated. The
// minimums repeat those get_mesh() applies to the rings.
qint64 PrimitiveMesh3D::estimated_triangles() const {
  const qint64 radial = _radial_segments, rings = std::max(_rings, 0);
  switch (_kind) {
    case BOX:
      return 12;
    case PLANE:
      return 2;
    case PRISM:
      return 8;
    case SPHERE:
      // With the initial 64 segments and 32 rings this is 2 * 64 * 33 + 64 = 4288.
      return 2 * radial * (std::max<qint64>(rings, 1) + 1) + radial;
    case CAPSULE:
      // Both caps and the middle band: with 64 segments and 8 rings, 128 * (2 * 9 + 1) = 2432.
      return 2 * radial * (2 * (std::max<qint64>(rings, 1) + 1) + 1);
    case CYLINDER:
      return 2 * radial * (rings + 1) + 2 * radial;
    case TORUS:
      return 2 * std::max<qint64>(rings, 3) * _ring_segments;
    case TEXT:
      return 0;  // checked on the outline while building
    default:
      return 0;
  }
}

// A refused value leaves the old one in place and sends no signal. Zero and negative numbers are
// accepted.
void PrimitiveMesh3D::_set_real(double& field, double v) {
  if (!std::isfinite(v)) {
    qWarning().noquote() << "3D mesh: a value that is not a finite number is refused.";
    return;
  }
  field = v;
  _changed();
}

// Counts are clamped, not refused: asking for 1 radial segment stores 4.
void PrimitiveMesh3D::_set_count(int& field, int v, int minimum) {
  field = std::clamp(v, minimum, MeshPrimitives::MAX_SEGMENTS);
  _changed();
}

void PrimitiveMesh3D::_set_alignment(int& field, int v) {
  if (v < ALIGN_BEGIN || v > ALIGN_FILL) {
    qWarning().noquote() << QString("3D text: unknown alignment %1; centred.").arg(v);
    v = ALIGN_CENTER;
  }
  field = v;
  _changed();
}

QVariant PrimitiveMesh3D::size() const {
  return _kind == PLANE ? QVariant::fromValue(_size2) : QVariant::fromValue(_size3);
}

void PrimitiveMesh3D::set_size(const QVariant& value) {
  if (value.userType() == QMetaType::QVector2D) {
    const QVector2D v = value.value<QVector2D>();
    if (!finite(v)) return;
    _size2 = v;
  } else if (value.userType() == QMetaType::QVector3D) {
    const QVector3D v = value.value<QVector3D>();
    if (!finite(v)) return;
    // A plane given three components keeps the first two: (3, 4, 5) becomes (3, 4).
    if (_kind == PLANE) {
      _size2 = QVector2D(v.x(), v.y());
    } else {
      _size3 = v;
    }
  } else {
    return;
  }
  _changed();
}

void PrimitiveMesh3D::set_is_hemisphere(bool v) {
  _is_hemisphere = v;
  _changed();
}

void PrimitiveMesh3D::set_center_offset(const QVector3D& v) {
  if (!finite(v)) return;
  _center_offset = v;
  _changed();
}

void PrimitiveMesh3D::set_text(const QString& v) {
  _text = v.left(MeshPrimitives::MAX_TEXT_LENGTH);
  _changed();
}

void PrimitiveMesh3D::set_font(const QFont& v) {
  _font = v;
  _changed();
}

void PrimitiveMesh3D::set_font_size(int v) {
  _font_size = std::clamp(v, 1, MeshPrimitives::MAX_FONT_SIZE);
  _changed();
}

void PrimitiveMesh3D::set_offset(const QVector2D& v) {
  if (!finite(v)) return;
  _offset = v;
  _changed();
}

void PrimitiveMesh3D::set_curve_step(double v) {
  if (!std::isfinite(v)) return;
  _curve_step = std::max(v, MeshPrimitives::MIN_CURVE_STEP);
  _changed();
}

void PrimitiveMesh3D::set_model(std::shared_ptr<const Mesh3D> model) {
  _model = std::move(model);
  _changed();
}

// The cached mesh is returned until a setter runs. The refusal is remembered too, so repeated
// calls do not repeat the warning.
std::shared_ptr<const Mesh3D> PrimitiveMesh3D::get_mesh() {
  if (_kind == IMPORTED) return _model;
  if (_built) return _built;
  if (_refused) return nullptr;
  // With 39999000 triangles already built, 1000 are left and a sphere estimated at 4288 is
  // refused.
  const qint64 room = max_built_triangles - built_triangles;
  if (estimated_triangles() > room) {
    qWarning().noquote() << "3D mesh: too many triangles in the scenes; this mesh is not built.";
    _refused = true;
    return nullptr;
  }
  Mesh3D mesh;
  switch (_kind) {
    case BOX:
      mesh = MeshPrimitives::box(_size3);
      break;
    case SPHERE:
      mesh = MeshPrimitives::sphere(_radius, _height, _radial_segments, std::max(_rings, 1), _is_hemisphere);
      break;
    case CAPSULE:
      mesh = MeshPrimitives::capsule(_radius, _height, _radial_segments, _rings);
      break;
    case CYLINDER:
      mesh = MeshPrimitives::cylinder(_top_radius, _bottom_radius, _height, _radial_segments, _rings);
      break;
    case PRISM:
      mesh = MeshPrimitives::prism(_size3, _left_to_right);
      break;
    case TORUS:
      mesh = MeshPrimitives::torus(_inner_radius, _outer_radius, std::max(_rings, 3), _ring_segments);
      break;
    case PLANE:
      mesh = MeshPrimitives::plane(_size2, _center_offset);
      break;
    case TEXT: {
      // Glyph outlines need a GUI application.
      if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) break;
      MeshPrimitives::TextParams p;
      p.text = _text;
      p.font = _font;
      p.font_size = _font_size;
      p.pixel_size = _pixel_size;
      p.depth = _depth;
      p.offset = _offset;
      p.curve_step = _curve_step;
      p.horizontal_alignment = _h_align;
      p.vertical_alignment = _v_align;
      p.line_spacing = _line_spacing;
      // The estimate for text is 0, so the remaining room is passed on as the limit for the
      // outline.
      p.max_triangles = std::max<qint64>(room, 0);
      mesh = MeshPrimitives::text(p);
      break;
    }
    default:
      break;
  }
  // The real count is booked, not the estimate, so exactly the same amount is given back later. It
  // must be read before the mesh is moved from below.
  _built_count = qint64(mesh.triangle_count());
  built_triangles += _built_count;
  _built = std::make_shared<const Mesh3D>(std::move(mesh));
  return _built;
}
